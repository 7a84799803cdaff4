#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// While a port is monitored, its name COMn in the port folder points at the interposer's pseudo-terminal,
// so a program that opens COMn talks through the helper. Before the link is changed, a note beside it
// (".COMn.monitored") records what it was, so that the name is put back even when the helper is killed:
// the next helper to start finds the note and restores the name.
class PortRedirect {
public:
    // Points `folder`/COMn at `ptyPath`. Null, with `error` set, when the folder cannot take the link.
    static std::unique_ptr<PortRedirect> create(const std::filesystem::path& folder, int comNumber,
                                                const std::string& ptyPath, std::string& error);
    ~PortRedirect();
    PortRedirect(const PortRedirect&) = delete;
    PortRedirect& operator=(const PortRedirect&) = delete;

    // Gives COMn back its old target (or removes it when there was no link). Safe to call twice.
    void restore();

private:
    PortRedirect() = default;

    std::filesystem::path link_;
    std::filesystem::path note_;
    std::optional<std::string> original_; // the old link text; none when COMn was no link
    std::string ptyPath_;
    bool restored_ = false;
};

// Puts back every port name whose note was left by a helper that is no longer running.
void restoreAbandonedRedirects(const std::filesystem::path& folder);
