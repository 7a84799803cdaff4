// Feeds a program mutated copies of real files, one run each, and reports every run that ended by a
// signal, outlived its time or grew past its memory bound. The mutations come from a seeded generator,
// so a run is repeated exactly by its seed and count; every finding is kept as a file to add to the
// fixtures.
//
//   hostile_run [--count N] [--seed S] [--timeout-ms T] [--memory-mb M] [--findings DIR]
//               --input FILE [--input FILE ...] -- PROGRAM ARGS...   ({} in ARGS is the mutated file)
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Defaults: 200 runs, seed 1, a 10 s timeout and a 1024 MB address-space bound. `command` holds
// every argument after "--"; its first element goes straight to execv, which does not search PATH,
// so it must be a path.
struct Options {
    unsigned count = 200;
    std::uint64_t seed = 1;
    int timeoutMs = 10000;
    long memoryMb = 1024;
    fs::path findings = "hostile-findings";
    std::vector<fs::path> inputs;
    std::vector<std::string> command;
};

// An unreadable file and an empty file both come back as an empty string, and main rejects either.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// One to four changes of the kinds that broke real programs: a flipped bit, a byte set to a border
// value, a little-endian number made huge, a cut, a repeated stretch.
std::string mutate(std::string bytes, std::mt19937_64& random) {
    // Gives an index below n by modulo; n == 0 gives 0 instead of dividing by zero.
    auto pick = [&random](std::size_t n) { return n == 0 ? 0 : std::size_t(random() % n); };
    // Between 1 and 4 changes; the loop also ends early if the bytes become empty.
    const unsigned changes = 1 + unsigned(random() % 4);
    for (unsigned c = 0; c < changes && !bytes.empty(); ++c) {
        const std::size_t at = pick(bytes.size());
        // Six kinds; the default branch is the sixth, the text replacement.
        switch (random() % 6) {
        case 0:
            bytes[at] = char(bytes[at] ^ (1 << (random() % 8)));
            break;
        case 1: {
            static const unsigned char borders[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, '0', '9', '\n', '='};
            bytes[at] = char(borders[pick(sizeof borders)]);
            break;
        }
        case 2: {
            // Stored low byte first and cut off at the end of the buffer: 0x04000002 written two
            // bytes before the end leaves only 0x02, 0x00.
            static const std::uint32_t numbers[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x04000002u, 0};
            const std::uint32_t v = numbers[pick(sizeof numbers / sizeof numbers[0])];
            for (int i = 0; i < 4 && at + std::size_t(i) < bytes.size(); ++i)
                bytes[at + std::size_t(i)] = char(v >> (8 * i));
            break;
        }
        case 3:
            // Keeps the first `at` bytes but never fewer than one, so at == 0 leaves a single
            // byte.
            bytes.resize(std::max<std::size_t>(1, at));
            break;
        case 4: {
            // Repeats 1 to 64 bytes from `at`, capped at what remains: with size 10 and at 8, a
            // draw of 40 copies 2 bytes, so bytes 8..11 hold the stretch twice.
            const std::size_t length = std::min<std::size_t>(1 + pick(64), bytes.size() - at);
            bytes.insert(at, bytes.substr(at, length));
            break;
        }
        default: {
            static const char* const texts[] = {"inf", "nan", "-1", "99999999999999999999", "1e308", "%s%n"};
            const std::string t = texts[pick(sizeof texts / sizeof texts[0])];
            // Overwrites as many bytes as the text is long, fewer near the end, so the buffer can
            // grow: at size-1, "inf" replaces one byte and adds two.
            bytes.replace(at, std::min(t.size(), bytes.size() - at), t);
            break;
        }
        }
    }
    return bytes;
}

// maxRssKb is wait4's ru_maxrss, which main turns into MB by dividing by 1024; `signal` is set
// only for Signal.
struct Outcome {
    enum Kind { Fine, Signal, Timeout, Memory } kind = Fine;
    int signal = 0;
    long maxRssKb = 0;
    long ms = 0;
};

Outcome runOnce(const Options& o, const fs::path& file) {
    // Only arguments that are exactly "{}" are replaced, not "{}" inside a longer argument.
    std::vector<std::string> args = o.command;
    for (auto& a : args)
        if (a == "{}")
            a = file.string();
    // The pointers point into `args`, which lives until this function returns, past the execv in
    // the child.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        // RLIMIT_AS caps address space, so allocations past the bound fail inside the program:
        // 1024 MB is 1073741824 bytes.
        const rlim_t bytes = rlim_t(o.memoryMb) * 1024 * 1024;
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &limit);
        // Core size 0 keeps crashing runs from writing core files.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Outcome out;
    int status = 0;
    rusage usage{};
    // Polls without blocking every 5 ms, so a timeout is noticed up to about 5 ms late.
    for (;;) {
        const pid_t done = ::wait4(child, &status, WNOHANG, &usage);
        if (done == child)
            break;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed > std::chrono::milliseconds(o.timeoutMs)) {
            ::kill(-child, SIGKILL);
            ::kill(child, SIGKILL);
            ::wait4(child, &status, 0, &usage);
            // The group is killed and so is the child itself, in case the child had not yet run
            // setpgid; the blocking wait4 then reaps it and fills `usage`.
            out.kind = Outcome::Timeout;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(-child, SIGKILL); // anything the program left running
    out.ms =
        long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                 .count());
    // Peak resident size of the child as wait4 reported it.
    out.maxRssKb = usage.ru_maxrss;
    if (out.kind == Outcome::Timeout)
        return out;
    // Any terminating signal counts, including SIGKILL from the kernel; a normal exit with any
    // code, 127 from a failed execv included, is not a signal finding.
    if (WIFSIGNALED(status)) {
        out.kind = Outcome::Signal;
        out.signal = WTERMSIG(status);
    } else if (out.maxRssKb > o.memoryMb * 1024 * 3 / 4) {
        out.kind = Outcome::Memory; // near the bound even though it ended in time
    }
    return out;
}

// An unknown argument fails the parse. A value option given last gets "", on which stoul, stoull,
// stoi and stol throw and main reports a bad number.
bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--count")
            o.count = unsigned(std::stoul(value()));
        else if (a == "--seed")
            o.seed = std::stoull(value());
        else if (a == "--timeout-ms")
            o.timeoutMs = std::stoi(value());
        else if (a == "--memory-mb")
            o.memoryMb = std::stol(value());
        else if (a == "--findings")
            o.findings = value();
        else if (a == "--input")
            o.inputs.emplace_back(value());
        else if (a == "--") {
            o.command.assign(argv + i + 1, argv + argc);
            break;
        } else
            return false;
    }
    // Needs at least one input and a non-empty command.
    return !o.inputs.empty() && !o.command.empty();
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    try {
        if (!parse(argc, argv, o)) {
            std::fprintf(stderr, "usage: hostile_run [--count N] [--seed S] [--timeout-ms T] [--memory-mb M] "
                                 "[--findings DIR] --input FILE... -- PROGRAM ARGS ({} = the file)\n");
            return 2;
        }
    } catch (const std::exception&) {
        std::fprintf(stderr, "hostile_run: a number option is no number\n");
        return 2;
    }
    std::vector<std::string> seeds;
    for (const auto& f : o.inputs) {
        seeds.push_back(readFile(f));
        if (seeds.back().empty()) {
            std::fprintf(stderr, "hostile_run: cannot read %s\n", f.c_str());
            return 2;
        }
    }
    // A directory per process id keeps concurrent runs from sharing the input file.
    const fs::path work = fs::temp_directory_path() / ("hostile-" + std::to_string(::getpid()));
    fs::create_directories(work);
    // One generator for the whole run, so each mutation depends on every earlier one: repeating
    // run i needs the same seed and the same inputs in the same order.
    std::mt19937_64 random(o.seed);
    unsigned findings = 0;
    long slowest = 0, largest = 0;
    for (unsigned i = 0; i < o.count; ++i) {
        // Round-robin over the inputs: with 3 inputs, run 7 uses input 1.
        const std::size_t which = i % seeds.size();
        // The same name is overwritten on every run and keeps the input's extension.
        const fs::path file = work / ("input" + o.inputs[which].extension().string());
        // The first seeds.size() runs feed the files unchanged and draw nothing from the
        // generator: with 2 inputs, mutation begins at run 2.
        const std::string bytes = i < seeds.size() ? seeds[which] : mutate(seeds[which], random);
        writeFile(file, bytes);
        const Outcome out = runOnce(o, file);
        slowest = std::max(slowest, out.ms);
        largest = std::max(largest, out.maxRssKb);
        if (out.kind == Outcome::Fine)
            continue;
        ++findings;
        const char* kind = out.kind == Outcome::Signal    ? "signal"
                           : out.kind == Outcome::Timeout ? "timeout"
                                                          : "memory";
        fs::create_directories(o.findings);
        // For example "a-signal-1-57.bin": stem, kind, seed, run number, extension.
        const fs::path kept =
            o.findings / (o.inputs[which].stem().string() + "-" + kind + "-" + std::to_string(o.seed) + "-" +
                          std::to_string(i) + o.inputs[which].extension().string());
        writeFile(kept, bytes);
        // Integer division by 1024 rounds MB down.
        std::printf("FINDING %s%s%s after %ld ms, %ld MB: %s\n", kind, out.signal ? " " : "",
                    out.signal ? strsignal(out.signal) : "", out.ms, out.maxRssKb / 1024, kept.c_str());
    }
    fs::remove_all(work);
    std::printf("hostile_run: %u inputs, %u findings, slowest %ld ms, largest %ld MB\n", o.count, findings,
                slowest, largest / 1024);
    // Exit 1 when there was a finding; usage and read errors returned 2 above.
    return findings == 0 ? 0 : 1;
}
