/*
 * Points COMn in the port folder at a pseudo-terminal and back. create() writes a hidden note with
 * the old state of COMn, then swaps the link; restore(), also run by the destructor, puts the old
 * target back and deletes the note. Note and link are each written under a temporary name and
 * renamed into place. The note's "helper", "pty" and "link" or "nolink" lines let
 * restoreAbandonedRedirects, run when a helper starts, put back names whose helper has died, and
 * putBack leaves a link alone once it no longer points at the terminal.
 */
#include "port_redirect.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <signal.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path noteFor(const fs::path& folder, const std::string& name) {
    // E.g. name COM3 gives folder/.COM3.monitored.
    return folder / ("." + name + ".monitored");
}

// Replaces `link` with a symlink to `target` in one step, so a program opening the name never finds it
// missing.
bool replaceLink(const fs::path& link, const std::string& target, std::string& error) {
    fs::path temporary = link;
    // The pid suffix keeps two helpers apart; a leftover of that name is removed first because
    // symlink fails on an existing name.
    temporary += ".tevo-" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    // rename replaces the old link in one step.
    if (::symlink(target.c_str(), temporary.c_str()) != 0 || ::rename(temporary.c_str(), link.c_str()) != 0) {
        error = "cannot point " + link.string() + " at " + target + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

struct Note {
    pid_t helper = 0;
    std::string pty;
    std::optional<std::string> original;
};

// Lines are "key value"; unknown keys are ignored and a missing helper line leaves 0, which counts
// as dead. A note without a pty line or without link/nolink is rejected.
std::optional<Note> readNote(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    Note note;
    bool hasPty = false, hasLink = false;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (key == "helper") {
            note.helper = static_cast<pid_t>(std::atol(value.c_str()));
        } else if (key == "pty") {
            note.pty = value;
            hasPty = true;
        } else if (key == "link") {
            note.original = value;
            hasLink = true;
        } else if (key == "nolink") {
            hasLink = true;
        }
    }
    if (!hasPty || !hasLink)
        return std::nullopt;
    return note;
}

bool helperAlive(pid_t pid) {
    // Only a pid whose /proc comm reads "tevo" counts, so a reused pid now held by another program
    // does not keep a note alive; the helper's own pid never counts.
    if (pid <= 0 || pid == ::getpid())
        return false;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    return std::getline(comm, name) && name == "tevo";
}

// Puts `link` back to what the note says, but only while it still points at the helper's terminal: a
// link the user has changed since is left as it is.
void putBack(const fs::path& link, const std::string& pty, const std::optional<std::string>& original) {
    std::error_code ec;
    // Errors are ignored: a missing or unreadable link is not a symlink pointing at pty, so
    // nothing changes.
    if (!fs::is_symlink(fs::symlink_status(link, ec)) || fs::read_symlink(link, ec).string() != pty)
        return;
    std::string error;
    if (original)
        replaceLink(link, *original, error);
    else
        ::unlink(link.c_str());
}

} // namespace

std::unique_ptr<PortRedirect> PortRedirect::create(const fs::path& folder, int comNumber,
                                                   const std::string& ptyPath, std::string& error) {
    std::unique_ptr<PortRedirect> redirect(new PortRedirect);
    const std::string name = "COM" + std::to_string(comNumber);
    redirect->link_ = folder / name;
    redirect->note_ = noteFor(folder, name);
    redirect->ptyPath_ = ptyPath;

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (fs::is_symlink(fs::symlink_status(redirect->link_, ec))) {
        const std::string target = fs::read_symlink(redirect->link_, ec).string();
        // A line break could not be kept in one note line, so such a link is refused.
        if (target.find('\n') != std::string::npos) {
            error = redirect->link_.string() + " points at a name with a line break";
            return nullptr;
        }
        redirect->original_ = target;
    } else if (fs::exists(fs::symlink_status(redirect->link_, ec))) {
        error = redirect->link_.string() + " is no link; it is left alone";
        return nullptr;
    }

    // The note goes first and reaches the disk before the link changes.
    {
        const fs::path temporary = redirect->note_.string() + ".new";
        std::ofstream out(temporary, std::ios::trunc);
        out << "helper " << ::getpid() << "\npty " << ptyPath << "\n";
        if (redirect->original_)
            out << "link " << *redirect->original_ << "\n";
        else
            out << "nolink\n";
        out.close();
        // close flushes the stream, so a failed write shows in the stream state here.
        if (!out || ::rename(temporary.c_str(), redirect->note_.c_str()) != 0) {
            error = "cannot write " + redirect->note_.string() + ": " + std::strerror(errno);
            ::unlink(temporary.c_str());
            return nullptr;
        }
    }
    if (!replaceLink(redirect->link_, ptyPath, error)) {
        ::unlink(redirect->note_.c_str());
        return nullptr;
    }
    return redirect;
}

PortRedirect::~PortRedirect() {
    restore();
}

void PortRedirect::restore() {
    // Later calls do nothing, so end() and the destructor restore only once.
    if (restored_)
        return;
    restored_ = true;
    putBack(link_, ptyPath_, original_);
    ::unlink(note_.c_str());
}

void restoreAbandonedRedirects(const fs::path& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        const std::string suffix = ".monitored";
        // Needs at least one character between the dot and the suffix: ".monitored" alone is
        // skipped.
        if (file.size() <= suffix.size() + 1 || file[0] != '.' ||
            file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string name = file.substr(1, file.size() - 1 - suffix.size());
        auto note = readNote(entry.path());
        // A live helper's note belongs to a running monitor; an unreadable note is deleted without
        // touching any link.
        if (note && helperAlive(note->helper))
            continue;
        if (note)
            putBack(folder / name, note->pty, note->original);
        ::unlink(entry.path().c_str());
    }
}
