// record: the recorder host. Loads Scrivo from its own folder, owns the hidden window
// titled "Scrivo" and carries out the service's recorder commands (WM_COPYDATA JSON
// texts) on it until the window is closed. While it records, the display's mouse
// buttons go to the recording's click effect.
//
//   record [--recordType=full|area] [--src=lumo|wyn]
//
// SIGTERM, SIGINT and SIGHUP (a plain kill, Ctrl-C, the end of the session) and the loss
// of the X server close the window as WM_CLOSE does, so a running recording is finished first.
//
// Exit codes: 0 after WM_CLOSE or one of those signals, 1 when the library cannot be loaded or the window not
// made (the recording library itself ends the process with 1 when it has no encoder).
#include <signal.h>

#include <exception>
#include <filesystem>
#include <string>

#include "platform/DebugOutput.h"
#include "platform/Module.h"
#include "platform/TerminationSignals.h"
#include "platform/display/DisplayLoss.h"
#include "platform/window/MessageQueue.h"
#include "tools/record/AreaPicker.h"
#include "tools/record/RecorderCommands.h"
#include "tools/record/RecorderHost.h"
#include "tools/record/ScrivoLibrary.h"

namespace {

using record::RecordType;

constexpr auto kEndSignals = {SIGTERM, SIGINT, SIGHUP};

RecordType ParseRecordType(int argc, char** argv) {
    RecordType type = RecordType::Full;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--recordType=area") {
            type = RecordType::Area;
        } else if (arg == "--recordType=full") {
            type = RecordType::Full;
        } else if (arg != "--src=lumo" && arg != "--src=wyn") {
            // The product name of "--src" changes nothing in the recording.
            platform::DebugOutput::write("record: ignored argument \"" + arg + "\"");
        }
    }
    return type;
}

int Run(int argc, char** argv) {
    const std::filesystem::path folder = platform::Module::programDir();
    // The recording library writes its log under log/ here and needs the folder.
    std::error_code ignored;
    std::filesystem::create_directories(folder / "log", ignored);

    record::ScrivoLibrary scrivo(folder / "libScrivo.so");
    record::ZoniquePicker picker(folder / "libZonique.so");
    record::RecorderCommands commands([&scrivo] { return scrivo.createRecorder(); }, picker,
                                      ParseRecordType(argc, argv));
    record::RecorderHost host(commands);
    host.create(record::RecorderHost::kClassName, record::RecorderHost::kTitle);
    const platform::WindowHandle window = host.handle();
    const platform::TerminationSignals signals(kEndSignals, [window](int signal) {
        platform::DebugOutput::write("record: signal " + std::to_string(signal) + ": the recording ends");
        platform::Window::postMessage(window, platform::WM_CLOSE);
    });
    // A lost X server ends a running recording as WM_CLOSE does, on the window's thread.
    platform::DisplayLoss::setHandler([window] { platform::Window::postMessage(window, platform::WM_CLOSE); });
    int quitCode = 0;
    platform::MessageQueue::current().runUntil([&host] { return !host.exists(); }, quitCode);
    host.destroy();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts, so that only the signal thread takes them.
    platform::TerminationSignals::block(kEndSignals);
    // A file-size limit then fails the write as a full disk does, and the recording
    // reports it, instead of the signal ending the host.
    ::signal(SIGXFSZ, SIG_IGN);
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        platform::DebugOutput::write(std::string("record: ") + e.what());
        return 1;
    }
}
