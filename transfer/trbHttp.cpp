#include "transfer/trbHttp.h"

#include <Poco/Exception.h>
#include <Poco/String.h>

namespace trabex::trbHttp {

std::string pathAndQuery(const Poco::URI& uri) {
    std::string path = uri.getPathAndQuery();
    return path.empty() ? "/" : path;
}

bool sameOrigin(const Poco::URI& a, const Poco::URI& b) {
    return a.getScheme() == b.getScheme() && Poco::icompare(a.getHost(), b.getHost()) == 0 &&
           a.getPort() == b.getPort();
}

std::string publicText(const Poco::URI& uri) {
    Poco::URI shown = uri;
    shown.setUserInfo("");
    return shown.toString();
}

void shutdownConnection(Poco::Net::HTTPClientSession& session) {
    try {
        session.socket().shutdown();
    } catch (const Poco::Exception&) {
        // Not connected yet, or already closed: nothing to break.
    }
}

std::string readBounded(std::istream& stream, std::size_t limit) {
    std::string text(limit, '\0');
    stream.read(text.data(), static_cast<std::streamsize>(limit));
    text.resize(static_cast<std::size_t>(stream.gcount()));
    return text;
}

}  // namespace trabex::trbHttp
