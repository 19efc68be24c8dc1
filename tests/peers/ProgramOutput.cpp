#include "tests/peers/ProgramOutput.h"

#include <csignal>
#include <system_error>
#include <thread>

#include "tests/support/ChildProcess.h"

namespace lumo::test {

std::string programOutput(const std::vector<std::string>& argv, const std::string& input) {
    // A program that ends before reading all its input must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    ChildProcess::Options options;
    options.pipeStdin = true;
    options.pipeStdout = true;
    ChildProcess child(argv, options);
    // Fed from a thread, so that a long input cannot block on a full output.
    std::thread feeder([&] {
        try {
            child.writeStdin(input);
        } catch (const std::system_error&) {
        }
        child.closeStdin();
    });
    std::string output;
    for (std::string line; child.readLine(line, 30000);) {
        output += line + "\n";
    }
    feeder.join();
    child.wait(10000);
    return output;
}

}  // namespace lumo::test
