// Receive path cost. Google-benchmark cases: store appends as the store grows, and a jump of the text or hex
// view to a random place of a large store (scroll bar moved, visible lines painted). Then, in one run,
// the same generated stream (default 200 MB, numbered 64-byte lines) goes through a pseudo-terminal
// alternately into Quorvex's main window (text view, then hex view) and into picocom logging to a file;
// the text view runs again with timestamps shown; the table gives wall time, CPU per MB, the peak memory
// growth per received byte and the ratios.
//   quorvex_receive_bench [--mb=N] [--rounds=N] [google benchmark flags]
#include "hex_edit_view.h"
#include "main_frame.h"
#include "quorvex/app_context.h"
#include "quorvex/language_manager.h"
#include "quorvex/receive_store.h"
#include "suite/message_box.h"
#include "suite/testing/pseudo_terminal.h"
#include "suite/testing/temp_dir.h"
#include "tamsel_view.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <QApplication>
#include <QScrollBar>
#include <QThread>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

// Terminal-like traffic, made block by block so the bench itself holds no copy of the stream: numbered
// lines of 62 characters and CR LF.
class LineSource {
public:
    std::string Next(std::size_t bytes) {
        std::string out;
        out.reserve(bytes + 64);
        while (out.size() + carry_.size() < bytes) {
            out += carry_;
            carry_ = std::to_string(line_);
            carry_.resize(62, char('a' + line_ % 26));
            carry_ += "\r\n";
            ++line_;
        }
        const std::size_t take = bytes - out.size();
        out += carry_.substr(0, take);
        carry_.erase(0, take);
        return out;
    }

private:
    std::size_t line_ = 0;
    std::string carry_;
};

double Seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

long StatusKiB(const char* field, const std::string& process = "self") {
    std::ifstream status("/proc/" + process + "/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == field) {
            status >> value;
            return value;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

// Makes the peak resident size start again from the present one.
void ResetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Writes `total` bytes of the stream into the pty; returns the CPU this thread spent, which belongs to the
// sender, not to the receiver being measured.
double Feed(suite::testing::PseudoTerminal& pty, std::size_t total) {
    const double before = ThreadCpuSeconds();
    LineSource source;
    for (std::size_t at = 0; at < total; at += 65536)
        pty.write(source.Next(std::min<std::size_t>(65536, total - at)));
    return ThreadCpuSeconds() - before;
}

bool StoreHoldsStream(const ReceiveStore& store, std::size_t total) {
    if (store.Size() != total)
        return false;
    LineSource source;
    for (std::size_t at = 0; at < total; at += 65536) {
        const std::size_t n = std::min<std::size_t>(65536, total - at);
        if (store.Copy(at, n) != source.Next(n))
            return false;
    }
    return true;
}

struct Run {
    double wall = 0;
    double cpu = 0;
    double peakBytesPerByte = 0;
    bool complete = false;
};

Run IntoWindow(std::size_t total, bool hex, bool stamped = false) {
    suite::testing::TempDir dir;
    suite::RecordingMessageBox boxes;
    suite::ScopedMessageBoxService use(boxes);
    std::filesystem::create_directories(dir / "ports");
    suite::testing::PseudoTerminal pty;
    std::filesystem::create_symlink(pty.slavePath(), dir / "ports" / "COM1");
    setenv("COMPORTS_DIR", (dir / "ports").c_str(), 1);
    CAppContext context(dir / "Quorvex.ini");
    context.Timestamps = stamped ? 1 : 0;
    LanguageManager language({}, dir / "Quorvex.ini");
    CMainFrame frame(context, language, {});
    frame.show();
    frame.SetHexDisplay(hex);
    frame.OpenPortCommand();
    QThread::msleep(100);
    QCoreApplication::processEvents();

    malloc_trim(0);
    const long rssBefore = StatusKiB("VmRSS:");
    ResetPeakRss();
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    double feederCpu = 0;
    std::thread feeder([&] { feederCpu = Feed(pty, total); });
    const ReceiveStore& store = frame.HexView()->Store();
    // Sleeps between events like the program's own loop: a spinning wait would be counted as its CPU.
    while (store.Size() < total || (!hex && frame.TextView()->ShownLength() < total))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    feeder.join();
    Run run;
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = ProcessCpuSeconds() - cpuBefore - feederCpu;
    run.peakBytesPerByte = double(StatusKiB("VmHWM:") - rssBefore) * 1024.0 / double(total);
    frame.ClosePortCommand();
    run.complete = StoreHoldsStream(store, total);
    return run;
}

Run IntoPicocom(std::size_t total) {
    suite::testing::TempDir dir;
    suite::testing::PseudoTerminal pty;
    const std::string log = (dir / "picocom.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"picocom", "-q", "-b", "115200",       "-x",
                                     "2000",    "-g", log,  pty.slavePath()};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const bool started = posix_spawnp(&child, "picocom", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started)
        return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    Feed(pty, total);
    std::error_code ec;
    while (std::filesystem::file_size(log, ec) < total &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(300))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Run run;
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Read while it waits to exit: the peak a spawned child reports at its end may be its parent's.
    run.peakBytesPerByte = double(StatusKiB("VmHWM:", std::to_string(child))) * 1024.0 / double(total);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    run.complete = std::filesystem::file_size(log, ec) == total;
    return run;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void CompareWithPicocom(std::size_t megabytes, int rounds) {
    const std::size_t total = megabytes << 20;
    std::vector<Run> text, stamped, hex, peer;
    for (int round = 0; round < rounds; ++round) {
        peer.push_back(IntoPicocom(total));
        text.push_back(IntoWindow(total, false));
        stamped.push_back(IntoWindow(total, false, true));
        hex.push_back(IntoWindow(total, true));
    }
    auto median = [](const std::vector<Run>& runs, double Run::*field) {
        std::vector<double> v;
        for (const Run& r : runs)
            v.push_back(r.*field);
        return Median(v);
    };
    auto complete = [](const std::vector<Run>& runs) {
        return std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.complete; });
    };
    const double peerCpu = median(peer, &Run::cpu);
    const double peerWall = median(peer, &Run::wall);
    std::printf(
        "\n%zu MB through a pty, %d alternating round(s), medians; memory is the peak resident growth "
        "during the stream (picocom: its whole peak) per received byte\n",
        megabytes, rounds);
    std::printf("%-22s %9s %10s %11s %10s %9s %9s\n", "receiver", "wall s", "CPU s", "CPU ms/MB",
                "bytes/byte", "wall/pc", "CPU/pc");
    auto row = [&](const char* name, const std::vector<Run>& runs) {
        const double wall = median(runs, &Run::wall);
        const double cpu = median(runs, &Run::cpu);
        std::printf("%-22s %9.2f %10.2f %11.1f %10.3f %9.2f %9.2f%s\n", name, wall, cpu,
                    cpu * 1000 / double(megabytes), median(runs, &Run::peakBytesPerByte),
                    peerWall > 0 ? wall / peerWall : 0, peerCpu > 0 ? cpu / peerCpu : 0,
                    complete(runs) ? "" : "  INCOMPLETE");
    };
    row("Quorvex text view", text);
    row("  with timestamps", stamped);
    row("Quorvex hex view", hex);
    row("picocom -g log", peer);
}

// Filled once: a store of `range(0)` MB of the stream, shown by both views.
struct LargeStore {
    explicit LargeStore(std::size_t megabytes) {
        LineSource source;
        for (std::size_t at = 0; at < (megabytes << 20); at += 65536) {
            const std::string block = source.Next(65536);
            hex.Append(block.data(), block.size());
        }
        hex.resize(800, 600);
        text.resize(800, 600);
        hex.show();
        text.show();
        const auto start = std::chrono::steady_clock::now();
        text.CatchUp(hex.Store());
        catchUpSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        hex.ShowEnd();
        QCoreApplication::processEvents();
    }
    CHexEditView hex;
    CTamselView text;
    double catchUpSeconds = 0;
};

// Made by the first jump case, dropped before the stream comparison.
std::unique_ptr<LargeStore>& LargeHolder() {
    static std::unique_ptr<LargeStore> large;
    return large;
}

LargeStore& Large(std::size_t megabytes) {
    if (!LargeHolder())
        LargeHolder() = std::make_unique<LargeStore>(megabytes);
    return *LargeHolder();
}

// One jump: the scroll bar moves to a random place and the view paints its visible lines at once.
void JumpAndPaint(QAbstractScrollArea& view, std::mt19937& random) {
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(std::uniform_int_distribution<int>(bar->minimum(), bar->maximum())(random));
    view.viewport()->repaint();
}

void BM_TextViewJump(benchmark::State& state) {
    LargeStore& large = Large(std::size_t(state.range(0)));
    std::mt19937 random(7);
    for (auto _ : state)
        JumpAndPaint(large.text, random);
    state.counters["catch_up_s"] = large.catchUpSeconds;
}
BENCHMARK(BM_TextViewJump)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_HexViewJump(benchmark::State& state) {
    LargeStore& large = Large(std::size_t(state.range(0)));
    std::mt19937 random(7);
    for (auto _ : state)
        JumpAndPaint(large.hex, random);
}
BENCHMARK(BM_HexViewJump)->Arg(200)->Unit(benchmark::kMillisecond);

// Cost of one 8192-byte append into a store that already holds `range(0)` MB.
void BM_StoreAppendAt(benchmark::State& state) {
    ReceiveStore store;
    const std::string block(8192, 'b');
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
    state.SetBytesProcessed(int64_t(state.iterations()) * 8192);
}
BENCHMARK(BM_StoreAppendAt)->Arg(1)->Arg(200)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::size_t megabytes = 200;
    int rounds = 3;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--mb=", 0) == 0)
            megabytes = std::stoul(arg.substr(5));
        else if (arg.rfind("--rounds=", 0) == 0)
            rounds = std::stoi(arg.substr(9));
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    LargeHolder().reset();
    if (rounds > 0)
        CompareWithPicocom(megabytes, rounds);
    return 0;
}
