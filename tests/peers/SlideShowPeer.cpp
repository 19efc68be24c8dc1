// The teacher's presentation application as the service's tests meet it: a
// Unix socket (--socket PATH; the service finds it through
// LUMO_SLIDESHOW_SOCKET) that plays the slide show for the slide-show
// control, driven by lines on standard input:
//     slide INDEX ANIME SHOW NAME  the show moves to this state and tells every client
//     none                         no presentation any more; tells every client
//     raw TEXT                     sends TEXT as it stands to every client
//     savefail                     the next picture requests fail
// and telling on standard output "ready", "connected" and "gone" for each
// client that comes and goes, "current" for each
// question of the current state, and "save INDEX ANIME MODE PATH" once a
// picture is written (a grey picture with a black bar whose place follows
// the slide index, 320x180, or 160x90 in mode 2).
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <string>

#include "tests/peers/LineSocketPeer.h"

namespace {

using lumo::test::LineSocketPeer;

struct Show {
    std::string state = "none";  // the line that tells the current state
    bool failSaves = false;
};

bool WritePicture(int index, int mode, const std::string& path) {
    const int scale = mode == 2 ? 2 : 1;
    cv::Mat picture(180 / scale, 320 / scale, CV_8UC3, cv::Scalar(200, 200, 200));
    const int bar = (index * 53) % 280 / scale;
    picture.colRange(bar, bar + 40 / scale).setTo(cv::Scalar(0, 0, 0));
    try {
        return cv::imwrite(path, picture);
    } catch (const cv::Exception&) {
        return false;
    }
}

bool Serve(LineSocketPeer::Client& client, const std::string& line, Show& show) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "current") {
        LineSocketPeer::Say("current");
        LineSocketPeer::Send(client.fd.get(), show.state);
    } else if (word == "save") {
        int index = 0, anime = 0, mode = 0;
        std::string path;
        in >> index >> anime >> mode;
        std::getline(in >> std::ws, path);
        const bool saved = !show.failSaves && WritePicture(index, mode, path);
        show.failSaves = false;
        LineSocketPeer::Send(client.fd.get(), (saved ? "saved " : "failed ") + path);
        if (saved) {
            LineSocketPeer::Say("save " + std::to_string(index) + " " + std::to_string(anime) + " " +
                                std::to_string(mode) + " " + path);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    return LineSocketPeer::Main(argc, argv, [](LineSocketPeer& peer) {
        Show show;
        const auto tellAll = [&peer](const std::string& text) {
            for (auto& entry : peer.clients()) LineSocketPeer::Send(entry.first, text);
        };
        return peer.Run(
            [&](const std::string& line) {
                if (line.rfind("slide ", 0) == 0 || line == "none") {
                    show.state = line;
                    tellAll(line);
                } else if (line.rfind("raw ", 0) == 0) {
                    tellAll(line.substr(4));
                } else if (line == "savefail") {
                    show.failSaves = true;
                }
            },
            [&](LineSocketPeer::Client& client, const std::string& line) { return Serve(client, line, show); },
            [](LineSocketPeer::Client&) { LineSocketPeer::Say("gone"); },
            [](LineSocketPeer::Client&) { LineSocketPeer::Say("connected"); });
    });
}
