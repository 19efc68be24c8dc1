// The logging library seen from outside: the probe program opens its module
// logger from its arguments and writes what it is told, as a program would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/FileContents.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

namespace fs = std::filesystem;
using lumo::test::ChildProcess;

namespace {

std::string ReadFile(const fs::path& path) { return platform::ReadFileContents(path).value_or(""); }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class Probe {
public:
    explicit Probe(std::vector<std::string> args, const fs::path& program = lumo::test::BinDir() / "logprobe") {
        args.insert(args.begin(), program.string());
        ChildProcess::Options options;
        options.pipeStdin = true;
        options.pipeStdout = true;
        options.env["LUMO_DEBUG_OUTPUT"] = (lumo::test::TestRoot() / "debug.txt").string();
        _child = std::make_unique<ChildProcess>(args, options);
    }

    // Runs one command and waits for its answer.
    void run(const std::string& command, int timeoutMs = 60000) {
        _child->writeStdin(command + "\n");
        std::string line;
        while (_child->readLine(line, timeoutMs)) {
            if (line == "@ok") return;
            if (line.rfind("@error", 0) == 0) FAIL() << line;
            _stdout += line + "\n";
        }
        FAIL() << "no answer to " << command;
    }

    void finish() {
        _child->closeStdin();
        std::string line;
        while (_child->readLine(line, 60000)) _stdout += line + "\n";
        ASSERT_EQ(_child->wait(60000), 0);
    }

    const std::string& stdoutText() const { return _stdout; }

private:
    std::unique_ptr<ChildProcess> _child;
    std::string _stdout;
};

const char kRule[] = "=============================================================";

// "[yy/mm/dd-HH:MM:SS mmm][LVL][Pxpppp][Txtttt] "
std::string LongPrefix(const std::string& level, const std::string& subject = "") {
    return R"(\[\d\d/\d\d/\d\d-\d\d:\d\d:\d\d \d{3}\]\[)" + level + R"(\]\[Px[0-9a-f]{4,}\]\[Tx[0-9a-f]{4,}\])" +
           subject + " ";
}

TEST(LogProbe, HeaderFooterAndLinePrefixesAreExact) {
    const fs::path log = lumo::test::TestRoot() / "log" / "app.log";
    {
        Probe probe({"--file", log.string(), "--title", "My Title", "--level", "63"});
        probe.run("error first error");
        probe.run("msg 8 255 net a subject line");
        probe.run("msg 8 255 averylongsubject cut subject");
        probe.run("msg 4 61 - short style");
        probe.run("msg 4 256 - bare text");
        probe.run("winfo 中文 wide");
        probe.run("close");
        probe.finish();
    }
    const auto lines = Lines(ReadFile(log));
    ASSERT_EQ(lines.size(), 16u) << ReadFile(log);
    const std::string pid = "(\\d+) \\(0x([0-9a-f]{4,})\\)";
    EXPECT_EQ(lines[0], kRule);
    EXPECT_EQ(lines[1], "\tQorvane log file");
    EXPECT_EQ(lines[2], "\tSubject:\tMy Title");
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(\tCreated-Time:\t\d\d/\d\d/\d\d-\d\d:\d\d:\d\d \d{3})")))
        << lines[3];
    EXPECT_EQ(lines[4], "\tApplication:\t" + (fs::canonical(lumo::test::BinDir() / "logprobe")).string());
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[5], m, std::regex("\tPID: " + pid + " Version: "))) << lines[5];
    EXPECT_EQ(std::stoul(m[1]), std::stoul(m[2], nullptr, 16));
    EXPECT_EQ(lines[6], kRule);
    EXPECT_TRUE(std::regex_match(lines[7], std::regex(LongPrefix("ERR") + "first error"))) << lines[7];
    EXPECT_TRUE(std::regex_match(lines[8], std::regex(LongPrefix("INF", R"(\[net     \])") + "a subject line")))
        << lines[8];
    EXPECT_TRUE(std::regex_match(lines[9], std::regex(LongPrefix("INF", R"(\[averylon\])") + "cut subject")))
        << lines[9];
    EXPECT_TRUE(
        std::regex_match(lines[10], std::regex(R"(\[\d\d:\d\d:\d\d \d{3}\]\[WAN\]\[Tx[0-9a-f]{4,}\] short style)")))
        << lines[10];
    // Style 256: no prefix and no line break of its own, so the next line follows on.
    EXPECT_TRUE(std::regex_match(lines[11], std::regex("bare text" + LongPrefix("INF") + "中文 wide"))) << lines[11];
    EXPECT_EQ(lines[12], kRule);
    EXPECT_TRUE(std::regex_match(lines[13], std::regex(R"(\tMy Title End-Time: \d\d/\d\d/\d\d-\d\d:\d\d:\d\d \d{3})")))
        << lines[13];
    EXPECT_TRUE(std::regex_match(lines[14], std::regex("\tPID: " + pid)));
    EXPECT_EQ(lines[15], kRule);
}

TEST(LogProbe, OnlyLevelsOfTheMaskAreWritten) {
    const fs::path log = lumo::test::TestRoot() / "a.log";
    {
        // Default mask 7: errors and warnings only.
        Probe probe({"--file", log.string()});
        for (const char* level :
             {"error", "warn", "info", "verbose", "debug", "werror", "wwarn", "winfo", "wverbose", "wdebug"}) {
            probe.run(std::string(level) + " text of " + level);
        }
        probe.run("msg 5 255 - text of 5");    // shares bit 4 with the mask
        probe.run("msg 64 255 - text of 64");  // outside
        probe.finish();
    }
    const std::string text = ReadFile(log);
    std::set<std::string> written;
    for (const auto& line : Lines(text)) {
        const auto at = line.find("text of ");
        if (at != std::string::npos) written.insert(line.substr(at + 8));
    }
    EXPECT_EQ(written, (std::set<std::string>{"error", "warn", "werror", "wwarn", "5"})) << text;
    // Level 5 is named after its highest bit.
    EXPECT_NE(text.find("[WAN][Px"), std::string::npos);
}

std::map<std::string, std::string> BackupsIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = ReadFile(entry.path());
    }
    return files;
}

void WriteIni(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

const std::regex kBackupName(R"(app_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_\d+)?\.log)");

TEST(LogProbe, RotatesAtExactlyTheSizeIntoTimeStampedBackups) {
    const fs::path dir = lumo::test::TestRoot() / "log";
    const fs::path ini = lumo::test::TestRoot() / "log.ini";
    WriteIni(ini, "[logger]\nmaxsize=81920\nmaxcount=3\nhead=0\n");
    fs::create_directories(dir);
    // Three older backups, and the backups of another log whose name starts
    // the same way, which are not ours to delete.
    for (const char* name :
         {"app_2020-01-01_00-00-01.log", "app_2020-01-01_00-00-02.log", "app_2020-01-01_00-00-03.log",
          "app_server_2020-01-01_00-00-00.log", "app_2020-01-01_00-00-00.log.txt"}) {
        std::ofstream(dir / name) << name;
    }
    {
        Probe probe({"--file", (dir / "app.log").string(), "--ini", ini.string()});
        // Style 16: the text and a line break, so 80 lines of 1023 characters
        // fill exactly 81920 bytes, which does not rotate yet.
        const std::string body(1023, 'a');
        for (int i = 0; i < 80; ++i) probe.run("msg 2 16 - " + body);
        EXPECT_EQ(fs::file_size(dir / "app.log"), 81920u);
        EXPECT_EQ(BackupsIn(dir).size(), 6u);
        probe.run("msg 2 16 - b");
        probe.finish();
    }
    const auto files = BackupsIn(dir);
    EXPECT_EQ(files.at("app.log"), "b\n");
    std::vector<std::string> backups;
    for (const auto& [name, text] : files) {
        if (std::regex_match(name, kBackupName)) backups.push_back(name);
    }
    // The oldest backup stays; the second oldest made room for the new one.
    ASSERT_EQ(backups.size(), 3u);
    EXPECT_EQ(backups[0], "app_2020-01-01_00-00-01.log");
    EXPECT_EQ(backups[1], "app_2020-01-01_00-00-03.log");
    std::string full;
    for (int i = 0; i < 80; ++i) {
        full.append(1023, 'a');
        full += '\n';
    }
    EXPECT_EQ(files.at(backups[2]), full);
    EXPECT_EQ(files.count("app_server_2020-01-01_00-00-00.log"), 1u);
    EXPECT_EQ(files.count("app_2020-01-01_00-00-00.log.txt"), 1u);
}

// Data lines of the probe's "lines" command, by process and number; every
// other line must be part of a header or footer block.
struct Collected {
    std::map<std::string, std::set<int>> numbers;
    int data = 0;
    std::vector<std::string> broken;
};

void Collect(const std::string& text, Collected& out) {
    static const std::regex data(LongPrefix("ERR") + R"((\d+) (\d+) x{40})");
    static const std::regex block(R"(=+|\t.*)");
    for (const auto& line : Lines(text)) {
        std::smatch m;
        if (std::regex_match(line, m, data)) {
            ++out.data;
            out.numbers[m[1]].insert(std::stoi(m[2]));
        } else if (!std::regex_match(line, block)) {
            out.broken.push_back(line);
        }
    }
}

// What rotation left behind: every backup was cut before the line that
// would have passed the maximum size (`longest` bytes at most), so without
// its closing block it holds at most that size and is no line short of it.
void ExpectRotatedAtTheSize(const std::map<std::string, std::string>& files, std::size_t maxsize, std::size_t longest) {
    int backups = 0;
    for (const auto& [name, text] : files) {
        if (!std::regex_match(name, kBackupName)) continue;
        ++backups;
        // The closing block is the last four lines: rule, "Continue" line, PID line, rule.
        std::size_t end = text.size();
        for (int i = 0; i < 5 && end > 0; ++i) end = text.rfind('\n', end - 1);
        const std::size_t body = end + 1;
        EXPECT_LE(body, maxsize) << name;
        EXPECT_GT(body + longest, maxsize) << name;
    }
    EXPECT_GT(backups, 0);
}

void WriteFromProbes(const fs::path& dir, const fs::path& ini, int processes, const std::string& command) {
    std::vector<std::unique_ptr<Probe>> probes;
    for (int i = 0; i < processes; ++i) {
        probes.push_back(std::make_unique<Probe>(std::vector<std::string>{
            "--file", (dir / "app.log").string(), "--title", "Shared Title", "--ini", ini.string()}));
    }
    std::vector<std::thread> drivers;
    for (auto& probe : probes) {
        drivers.emplace_back([&probe, &command] {
            probe->run(command, 120000);
            probe->finish();
        });
    }
    for (auto& t : drivers) t.join();
}

void ExpectEveryLineOnce(const fs::path& dir, int processes, int linesEach) {
    Collected all;
    for (const auto& [name, text] : BackupsIn(dir)) Collect(text, all);
    EXPECT_EQ(all.data, processes * linesEach);
    EXPECT_TRUE(all.broken.empty()) << all.broken.size() << " broken lines, first: " << all.broken.front();
    ASSERT_EQ(all.numbers.size(), static_cast<std::size_t>(processes));
    for (const auto& [pid, numbers] : all.numbers) {
        EXPECT_EQ(numbers.size(), static_cast<std::size_t>(linesEach)) << pid;
    }
}

// Each line: the long prefix (about 45 bytes with a pid of 7 digits), pid,
// number and 40 x.
constexpr std::size_t kLongestDataLine = 120;

TEST(LogProbe, FourProcessesWithOneTitleWriteWholeLinesThroughRotations) {
    const fs::path dir = lumo::test::TestRoot() / "log";
    const fs::path ini = lumo::test::TestRoot() / "log.ini";
    // About seven rotations, several within one second; no backup deleted.
    WriteIni(ini, "[logger]\nmaxsize=1000000\nmaxcount=0\n");
    WriteFromProbes(dir, ini, 4, "lines 20000 2");
    EXPECT_GT(BackupsIn(dir).size(), 4u);
    ExpectEveryLineOnce(dir, 4, 20000);
    ExpectRotatedAtTheSize(BackupsIn(dir), 1000000, kLongestDataLine);
}

// Lines of several threads go to the file in batches: two processes of four
// writing threads each still lose no line, split none and rotate where a
// single writer would.
TEST(LogProbe, TwoProcessesOfFourThreadsWriteEveryLineWholeThroughRotations) {
    const fs::path dir = lumo::test::TestRoot() / "log";
    const fs::path ini = lumo::test::TestRoot() / "log.ini";
    WriteIni(ini, "[logger]\nmaxsize=500000\nmaxcount=0\n");
    WriteFromProbes(dir, ini, 2, "lines 10000 2 40 4");
    EXPECT_GT(BackupsIn(dir).size(), 4u);
    ExpectEveryLineOnce(dir, 2, 40000);
    ExpectRotatedAtTheSize(BackupsIn(dir), 500000, kLongestDataLine);
}

TEST(LogProbe, ChangedConfigurationIsPickedUpWithinTheReadInterval) {
    const fs::path log = lumo::test::TestRoot() / "app.log";
    const fs::path ini = lumo::test::TestRoot() / "log.ini";
    WriteIni(ini, "[logger]\nlevel=low\n");
    Probe probe({"--file", log.string(), "--ini", ini.string()});
    probe.run("info before");  // the first line checks the file
    WriteIni(ini, "[logger]\nlevel=normal\nstyle=short\n");
    probe.run("info too soon");
    std::this_thread::sleep_for(std::chrono::milliseconds(11000));
    probe.run("info after");
    probe.finish();
    const std::string text = ReadFile(log);
    EXPECT_EQ(text.find("before"), std::string::npos);
    EXPECT_EQ(text.find("too soon"), std::string::npos);
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\n\[\d\d:\d\d:\d\d \d{3}\]\[INF\]\[Tx[0-9a-f]+\] after\n)")))
        << text;
}

TEST(LogProbe, RelativeFileLiesBesideTheProgramAndInitModuleNamesItAfterIt) {
    // A copy of the probe in a folder of its own, so that what it places
    // beside itself is easy to find.
    const fs::path app = lumo::test::TestRoot() / "app";
    fs::create_directories(app);
    fs::copy_file(lumo::test::BinDir() / "logprobe", app / "Wardel");
    std::ofstream(app / "Wardel.version") << "FileVersion=1.2.3.4\nProductVersion=1.2.3.5\n";
    {
        Probe probe({"--file", "./log/Wardel.log"}, app / "Wardel");
        probe.run("error placed");
        probe.finish();
    }
    EXPECT_NE(ReadFile(app / "log" / "Wardel.log").find("placed"), std::string::npos);
    EXPECT_NE(ReadFile(app / "log" / "Wardel.log").find(") Version: 1.2.3.4\n"), std::string::npos);

    fs::remove_all(app / "log");
    {
        Probe probe({"--init-module", "20"}, app / "Wardel");
        probe.run("stream 2 nothing");
        probe.finish();
    }
    EXPECT_FALSE(fs::exists(app / "log"));
    {
        Probe probe({"--init-module", "4"}, app / "Wardel");
        probe.run("stream 8 info line");
        probe.run("stream 16 verbose line");
        probe.finish();
    }
    const std::string text = ReadFile(app / "log" / "Wardel.log");
    EXPECT_NE(text.find("\tSubject:\tMarlune Logging File!\n"), std::string::npos);
    EXPECT_NE(text.find("[INF]"), std::string::npos);
    EXPECT_EQ(text.find("verbose line"), std::string::npos);
}

}  // namespace
