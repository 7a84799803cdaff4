// Receive path speed: store appends as the store grows, a 50 MB stream through a pseudo-terminal into the
// main window with the text view visible, and the same stream into picocom writing a log file.
#include "app_context.h"
#include "hex_edit_view.h"
#include "language_manager.h"
#include "main_frame.h"
#include "receive_store.h"
#include "suite/message_box.h"
#include "suite/testing/pseudo_terminal.h"
#include "suite/testing/temp_dir.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QApplication>
#include <QThread>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp so picocom inherits the benchmark's environment.
extern char** environ;

namespace {

// 50 MiB, 52,428,800 bytes.
constexpr std::size_t kStreamBytes = 50u << 20;

// Terminal-like traffic: numbered lines of 62 characters and CR LF.
std::string StreamData() {
    std::string data;
    data.reserve(kStreamBytes);
    for (std::size_t line = 0; data.size() < kStreamBytes; ++line) {
        std::string text = std::to_string(line);
        text.resize(62, char('a' + line % 26));
        data += text + "\r\n";
    }
    data.resize(kStreamBytes);
    return data;
}

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // User plus system time of the whole process, seconds and microseconds summed separately.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long RssKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    // Reads "key value" pairs from /proc/self/status until VmRSS, whose value is in KiB; 0 when it
    // is missing.
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

void Feed(suite::testing::PseudoTerminal& pty, const std::string& data) {
    // 64 KiB at a time.
    for (std::size_t at = 0; at < data.size(); at += 65536)
        pty.write(data.substr(at, 65536));
}

// Cost of one 8192-byte append into a store that already holds `range(0)` MB.
void BM_StoreAppendAt(benchmark::State& state) {
    ReceiveStore store;
    const std::string block(8192, 'b');
    // E.g. range 10 prefills 10 << 20 = 10,485,760 bytes.
    const std::size_t prefill = std::size_t(state.range(0)) << 20;
    while (store.Size() < prefill)
        store.Append(block.data(), block.size());
    std::size_t appended = 0;
    for (auto _ : state) {
        store.Append(block.data(), block.size());
        appended += block.size();
        // Keep the store at its size so every iteration measures the same point of growth.
        if (appended >= (8u << 20)) {
            state.PauseTiming();
            store = ReceiveStore();
            while (store.Size() < prefill)
                store.Append(block.data(), block.size());
            appended = 0;
            state.ResumeTiming();
        }
    }
    // Each iteration appends one 8192-byte block.
    state.SetBytesProcessed(int64_t(state.iterations()) * 8192);
}
BENCHMARK(BM_StoreAppendAt)->Arg(1)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kNanosecond);

void BM_StreamIntoWindow(benchmark::State& state) {
    const std::string data = StreamData();
    for (auto _ : state) {
        suite::testing::TempDir dir;
        suite::RecordingMessageBox boxes;
        suite::ScopedMessageBoxService use(boxes);
        std::filesystem::create_directories(dir / "ports");
        suite::testing::PseudoTerminal pty;
        // The temporary port folder holds COM1 pointing at the test terminal, and COMPORTS_DIR
        // names that folder before the window is built.
        std::filesystem::create_symlink(pty.slavePath(), dir / "ports" / "COM1");
        setenv("COMPORTS_DIR", (dir / "ports").c_str(), 1);
        CAppContext context(dir / "Quorvex.ini");
        LanguageManager language({}, dir / "Quorvex.ini");
        CMainFrame frame(context, language, {});
        frame.show();
        frame.OpenPortCommand();
        // The open gets 100 ms and its events are processed before measuring starts.
        QThread::msleep(100);
        QCoreApplication::processEvents();

        const long rssBefore = RssKiB();
        const double cpuBefore = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        // The feeder writes from its own thread while this one keeps processing events; the loop
        // ends when the store holds as many bytes as were sent.
        std::thread feeder([&] { Feed(pty, data); });
        const ReceiveStore& store = frame.HexView()->Store();
        while (store.Size() < data.size())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        feeder.join();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = ProcessCpuSeconds() - cpuBefore;
        const long rssAfter = RssKiB();
        state.SetIterationTime(seconds);
        state.counters["cpu_s"] = cpu;
        state.counters["MB_per_s"] = double(data.size()) / (1 << 20) / seconds;
        state.counters["complete_in_order"] = store.Copy(0, data.size()) == data ? 1 : 0;
        // Memory growth per received byte: e.g. 100 MiB more RSS for the 50 MiB stream gives 2.
        state.counters["rss_bytes_per_byte"] = double(rssAfter - rssBefore) * 1024.0 / double(data.size());
        frame.ClosePortCommand();
    }
}
BENCHMARK(BM_StreamIntoWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StreamIntoPicocom(benchmark::State& state) {
    const std::string data = StreamData();
    for (auto _ : state) {
        suite::testing::TempDir dir;
        suite::testing::PseudoTerminal pty;
        const std::string log = (dir / "picocom.log").string();
        const std::string devnull = "/dev/null";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // picocom's stdin and stdout go to /dev/null.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::string exitAfter = "2000";
        std::vector<std::string> args = {"picocom", "-q", "-b", "115200",       "-x",
                                         exitAfter, "-g", log,  pty.slavePath()};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        if (posix_spawnp(&child, "picocom", &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("picocom is not installed");
            return;
        }
        // Gives picocom 300 ms to open the terminal before feeding starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto start = std::chrono::steady_clock::now();
        Feed(pty, data);
        std::error_code ec;
        // Waits for the log to reach the stream's size, checking every 5 ms, for at most 120
        // seconds.
        while (std::filesystem::file_size(log, ec) < data.size() &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(120))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        int status = 0;
        rusage usage{};
        // wait4 yields the child's own resource usage, reported as cpu_s instead of the benchmark
        // process's.
        wait4(child, &status, 0, &usage);
        posix_spawn_file_actions_destroy(&actions);
        state.SetIterationTime(seconds);
        state.counters["cpu_s"] = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                                  double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        state.counters["MB_per_s"] = double(data.size()) / (1 << 20) / seconds;
        // Shows how much arrived when the wait ended at the time limit.
        state.counters["logged_bytes"] = double(std::filesystem::file_size(log, ec));
    }
}
BENCHMARK(BM_StreamIntoPicocom)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // QApplication is made first because the window benchmark builds widgets.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
