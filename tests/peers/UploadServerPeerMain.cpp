// The upload tool's servers (UploadServerPeer.h) as a program of their own,
// for runs by hand and for benchmarks:
//
//   upload_server_peer --sign-key KEY [--KNOB WORDS...]...
//
// standard output:  one JSON line {"ready":PORT,"upload":...,"api":...,
//                   "clockHost":...} with the addresses for UPLOAD_CONFIG,
//                   then one JSON line per request as the peer recorded it
//                   (method, path, fields in order, fileName, fileBytes,
//                   tokenValid, complete)
// standard input:   "KNOB WORDS..." lines, each answered "ok" or
//                   "error <what>"; the peer ends at the end of its input.
//
// Knobs (on the command line with "--" before the name):
//   storage TYPE TARGETS [NAME:VALUE...]   what prepare answers
//   answer PATH TIMES STATUS BODY...       the next TIMES calls (-1: all)
//   refuse PATH N                          the next N calls get 500
//   stall PATH MS                          hold each answer MS
//   reset PATH BYTES TIMES                 reset after BYTES of the body
//   slow PATH BYTES MS                     read BYTES every MS
//   etag VALUE                             the ETag of PUT answers
//   clock BODY...                          the clock's answer
//   discard on|off                         count file bytes, keep none
#include <json/value.h>
#include <json/writer.h>

#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/peers/UploadServerPeer.h"

namespace {

using lumo::test::UploadServerPeer;
using Words = std::vector<std::string>;

std::mutex g_outputMutex;

void Say(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_outputMutex);
    std::cout << line << std::endl;
}

std::string OneLine(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

std::string CallLine(const UploadServerPeer::Call& call) {
    Json::Value line;
    line["method"] = call.method;
    line["path"] = call.path;
    line["fields"] = Json::Value(Json::arrayValue);
    for (const auto& [name, value] : call.fields) {
        Json::Value pair(Json::arrayValue);
        pair.append(name);
        pair.append(value);
        line["fields"].append(pair);
    }
    line["fileName"] = call.fileName;
    line["fileBytes"] = static_cast<Json::Int64>(call.fileBytes);
    line["tokenValid"] = call.tokenValid;
    line["complete"] = call.complete;
    return OneLine(line);
}

// The words from `from` on joined by blanks: a body that holds blanks.
std::string Rest(const Words& words, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < words.size(); ++i) {
        text += (i == from ? "" : " ") + words[i];
    }
    return text;
}

// Sets one knob; the reason when the words do not name one.
std::string Apply(UploadServerPeer& peer, const Words& words) {
    const std::string knob = words.empty() ? "" : words[0];
    const auto needs = [&](std::size_t count) { return words.size() >= count + 1; };
    try {
        if (knob == "storage" && needs(2)) {
            std::vector<std::pair<std::string, std::string>> headers;
            for (std::size_t i = 3; i < words.size(); ++i) {
                const std::size_t colon = words[i].find(':');
                if (colon == std::string::npos) {
                    return "a header is NAME:VALUE: " + words[i];
                }
                headers.emplace_back(words[i].substr(0, colon), words[i].substr(colon + 1));
            }
            peer.SetStorage(std::stoi(words[1]), std::stoi(words[2]), headers);
        } else if (knob == "answer" && needs(3)) {
            peer.Answer(words[1], std::stoi(words[2]), std::stoi(words[3]), Rest(words, 4));
        } else if (knob == "refuse" && needs(2)) {
            peer.Answer(words[1], std::stoi(words[2]), 500, "{}");
        } else if (knob == "stall" && needs(2)) {
            peer.Stall(words[1], std::stoi(words[2]));
        } else if (knob == "reset" && needs(3)) {
            peer.ResetMidBody(words[1], std::stoll(words[2]), std::stoi(words[3]));
        } else if (knob == "slow" && needs(3)) {
            peer.SetSlowBody(words[1], std::stoul(words[2]), std::stoi(words[3]));
        } else if (knob == "etag" && needs(1)) {
            peer.SetEtag(words[1]);
        } else if (knob == "clock" && needs(1)) {
            peer.SetClock(Rest(words, 1));
        } else if (knob == "discard" && needs(1) && (words[1] == "on" || words[1] == "off")) {
            peer.Discard(words[1] == "on");
        } else {
            return "unknown knob or missing words: " + Rest(words, 0);
        }
    } catch (const std::exception&) {
        return "not a number in: " + Rest(words, 0);
    }
    return "";
}

Words Split(const std::string& line) {
    Words words;
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

}  // namespace

int main(int argc, char** argv) {
    std::string signKey;
    std::vector<Words> knobs;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--sign-key" && i + 1 < argc) {
            signKey = argv[++i];
        } else if (word.rfind("--", 0) == 0) {
            knobs.push_back({word.substr(2)});
        } else if (!knobs.empty()) {
            knobs.back().push_back(word);
        } else {
            std::cerr << "upload_server_peer: unexpected " << word << std::endl;
            return 2;
        }
    }
    if (signKey.empty()) {
        std::cerr << "upload_server_peer: --sign-key KEY is needed (the upload tool's UploadSignKey)" << std::endl;
        return 2;
    }
    UploadServerPeer peer(signKey);
    for (const Words& knob : knobs) {
        if (const std::string error = Apply(peer, knob); !error.empty()) {
            std::cerr << "upload_server_peer: " << error << std::endl;
            return 2;
        }
    }
    peer.OnCall([](const UploadServerPeer::Call& call) { Say(CallLine(call)); });

    Json::Value ready;
    const std::string clock = peer.ClockAddress();
    const std::string host = clock.substr(7, clock.find('/', 7) - 7);  // after "http://"
    ready["ready"] = std::stoi(host.substr(host.find(':') + 1));
    ready["upload"] = peer.UploadBase();
    ready["api"] = peer.ApiBase();
    ready["clockHost"] = host;
    Say(OneLine(ready));

    for (std::string line; std::getline(std::cin, line);) {
        const Words words = Split(line);
        if (words.empty()) {
            continue;
        }
        const std::string error = Apply(peer, words);
        Say(error.empty() ? "ok" : "error " + error);
    }
    return 0;
}
