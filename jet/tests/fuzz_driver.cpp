// Replays the fuzz target over deterministic mutations of the sample files when libFuzzer is not
// available: jet_reader_fuzzer SAMPLE_DIR [ROUNDS].
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

// Defined by the reader fuzz target linked into this program, and called once per mutated input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: jet_reader_fuzzer SAMPLE_DIR [ROUNDS]\n";
        return 2;
    }
    // 1000 rounds when no count is given.
    const long rounds = argc > 2 ? std::stol(argv[2]) : 1000;
    std::vector<std::string> seeds;
    for (const auto& e : std::filesystem::directory_iterator(argv[1]))
        if (e.path().extension() == ".mdb") {
            std::ifstream in(e.path(), std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    // Sorting fixes the order of the seeds whatever the directory order is. Together with the
    // fixed generator seed, every run replays the same inputs.
    std::sort(seeds.begin(), seeds.end());
    if (seeds.empty())
        return 2;
    std::mt19937_64 rng(20260101);
    for (long r = 0; r < rounds; ++r) {
        std::string input = seeds[rng() % seeds.size()];
        // Picks one of four mutations for each round.
        switch (rng() % 4) {
        case 0: // a few random bytes
            for (int k = int(rng() % 16) + 1; k > 0; --k)
                input[rng() % input.size()] = char(rng());
            break;
        case 1: // a truncation
            // Keeps a random prefix shorter than the input, possibly empty.
            input.resize(rng() % input.size());
            break;
        case 2: // one page overwritten with another
            if (input.size() >= 8192) {
                // Treats the input as 4096-byte pages and copies one whole page over another,
                // which may be the same page. Inputs under two pages are left as they are.
                const std::size_t pages = input.size() / 4096;
                std::copy_n(input.begin() + std::ptrdiff_t(4096 * (rng() % pages)), 4096,
                            input.begin() + std::ptrdiff_t(4096 * (rng() % pages)));
            }
            break;
        default: // pointer-sized fields set to extremes
            for (int k = int(rng() % 8) + 1; k > 0; --k) {
                const std::size_t at = rng() % (input.size() - 4);
                // Half the time all ones, otherwise a value from 0 to 63, written little-endian at
                // a random offset.
                const std::uint32_t v = (rng() % 2) ? 0xFFFFFFFFu : std::uint32_t(rng() % 64);
                for (int b = 0; b < 4; ++b)
                    input[at + std::size_t(b)] = char(v >> (8 * b));
            }
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
    // Reached only if no input crashed the process.
    std::cout << rounds << " inputs read without a crash\n";
    return 0;
}
