/*
 * Provides a self-deleting temporary folder with whole-file read and write helpers, and a scoped
 * environment variable override that restores the previous state.
 */
#include "suite/testing/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace suite::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "suite-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in pattern's own buffer while it creates the folder, so path_
    // takes the edited string.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Errors are swallowed, since a destructor must not throw.
    std::filesystem::remove_all(path_, ec);
}

void TempDir::writeFile(const std::string& name, const std::string& bytes) const {
    // Truncates any existing file so that it holds exactly `bytes`; a failed open writes nothing
    // and reports nothing.
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::readFile(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    // A missing file gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    // Remembers whether the variable existed at all, so an unset variable is unset again rather
    // than left set to an empty value.
    if (const char* old = std::getenv(name_.c_str())) {
        had_ = true;
        old_ = old;
    }
    ::setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        ::setenv(name_.c_str(), old_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

} // namespace suite::testing
