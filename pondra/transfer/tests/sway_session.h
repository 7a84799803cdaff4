#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pondra::testing {

// What a test adds to its sway session.
struct SwayOptions {
    std::vector<std::string> configLines; // appended to the session's configuration
    std::vector<std::string> environment; // NAME=value for sway and the programs it starts
    bool otherWindow = false;             // a second foot, titled "Other window", writing its own file
};

// A headless sway session for one test with foot running `cat > FILE` as the focused native Wayland
// window ("Wayland target"). sway refuses to run as root, so the session runs as an unprivileged user of
// the tests' own (created when missing); this process, root or not, reaches its sockets by path.
class SwaySession {
public:
    static constexpr const char* kUser = "pondra-wayland-test";
    static constexpr const char* kTargetTitle = "Wayland target";
    static constexpr const char* kOtherTitle = "Other window";

    explicit SwaySession(const SwayOptions& options = {}) {
        if (!std::filesystem::exists("/usr/bin/sway") || !std::filesystem::exists("/usr/bin/foot")) {
            problem_ = "sway and foot are not installed (scripts/setup installs them)";
            return;
        }
        uid_t uid = geteuid();
        gid_t gid = getegid();
        std::string user;
        if (uid == 0) {
            if (!getpwnam(kUser))
                QProcess::execute("useradd",
                                  {"--system", "--no-create-home", "--shell", "/usr/sbin/nologin", kUser});
            const passwd* entry = getpwnam(kUser);
            if (!entry) {
                problem_ = std::string("the test user ") + kUser + " cannot be created";
                return;
            }
            uid = entry->pw_uid;
            gid = entry->pw_gid;
            user = kUser;
        }
        char folder[] = "/tmp/pondra-wayland-XXXXXX";
        if (!mkdtemp(folder)) {
            problem_ = "no runtime folder";
            return;
        }
        runtime_ = folder;
        typed_ = runtime_ / "typed.txt";
        other_ = runtime_ / "other.txt";
        std::ofstream config(runtime_ / "sway.config");
        config << "output HEADLESS-1 resolution 1024x768\n"
                  "xwayland disable\n";
        std::vector<std::filesystem::path> scripts;
        // The other window first, so that the target maps last and has the focus.
        if (options.otherWindow)
            scripts.push_back(terminalScript("other.sh", kOtherTitle, other_));
        scripts.push_back(terminalScript("target.sh", kTargetTitle, typed_));
        for (const auto& script : scripts)
            config << "exec " << script.string() << "\n";
        for (const auto& line : options.configLines)
            config << line << "\n";
        config.close();
        bool handedOver = chown(folder, uid, gid) == 0 && chmod(folder, 0700) == 0;
        for (const auto& script : scripts)
            handedOver = handedOver && chown(script.c_str(), uid, gid) == 0;
        if (!handedOver) {
            problem_ = "the runtime folder cannot be handed to the test user";
            return;
        }
        QStringList environment{"XDG_RUNTIME_DIR=" + QString::fromStdString(runtime_.string()),
                                "HOME=" + QString::fromStdString(runtime_.string()),
                                "WLR_BACKENDS=headless",
                                "WLR_RENDERER=pixman",
                                "WLR_LIBINPUT_NO_DEVICES=1",
                                "LC_ALL=C.UTF-8",
                                "PATH=/usr/bin:/bin"};
        for (const auto& variable : options.environment)
            environment << QString::fromStdString(variable);
        QStringList arguments;
        QString program;
        if (user.empty()) {
            program = "env";
            arguments << "-i" << environment << "sway"
                      << "-c" << QString::fromStdString((runtime_ / "sway.config").string());
        } else {
            program = "runuser";
            arguments << "-u" << QString::fromStdString(user) << "--"
                      << "env"
                      << "-i" << environment << "sway"
                      << "-c" << QString::fromStdString((runtime_ / "sway.config").string());
        }
        sway_.setProcessChannelMode(QProcess::MergedChannels);
        sway_.setStandardOutputFile(QString::fromStdString((runtime_ / "sway.log").string()));
        sway_.start(program, arguments);
        if (!sway_.waitForStarted(10000)) {
            problem_ = "sway did not start";
            return;
        }
        // Ready when the sockets are there, foot has opened its files and the target has the focus.
        if (!waitFor(
                [&] {
                    return std::filesystem::exists(socket()) && std::filesystem::exists(typed_) &&
                           (!options.otherWindow || std::filesystem::exists(other_)) && !ipcSocket().empty();
                },
                std::chrono::seconds(30))) {
            problem_ = "sway or foot did not come up; sway.log: " + Log();
            return;
        }
        // Both windows up before the target takes the focus: a window that maps later would take it.
        if ((options.otherWindow && !Focus(kOtherTitle)) || !Focus(kTargetTitle)) {
            problem_ = "the target window did not get the focus; sway.log: " + Log();
            return;
        }
        ready_ = true;
    }
    ~SwaySession() {
        if (sway_.state() != QProcess::NotRunning) {
            sway_.terminate();
            if (!sway_.waitForFinished(5000))
                sway_.kill();
            sway_.waitForFinished(2000);
        }
        std::error_code ignored;
        if (!runtime_.empty())
            std::filesystem::remove_all(runtime_, ignored);
    }
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    bool Ready() const { return ready_; }
    const std::string& Problem() const { return problem_; }
    std::filesystem::path socket() const { return runtime_ / "wayland-1"; }
    // What foot has received so far; in the other window.
    std::string Typed() const { return read(typed_); }
    std::string TypedInOther() const { return read(other_); }
    std::string Log() const { return read(runtime_ / "sway.log"); }

    // Runs a sway command through its IPC socket; true when sway carried it out.
    bool Command(const std::string& command) const {
        int status = -1;
        swaymsg({command}, &status);
        return status == 0;
    }
    // The title of the window with the keyboard focus, "" for none.
    std::string FocusedTitle() const {
        const std::string tree = swaymsg({"-r", "-t", "get_tree"});
        return focusedTitleIn(QJsonDocument::fromJson(QByteArray::fromStdString(tree)).object());
    }
    // Gives the window with this title the focus and waits until it has it (and, just started, until it
    // is there at all).
    bool Focus(const std::string& title) const {
        return waitFor([&] { return Command("[title=\"" + title + "\"] focus") && FocusedTitle() == title; },
                       std::chrono::seconds(10));
    }

    // Keys from a virtual keyboard created moments before are lost here (sway 1.7, foot); a test gives a
    // new keyboard this long before its first key.
    static void settleNewKeyboard() {
        waitFor([] { return false; }, std::chrono::milliseconds(1500));
    }

    template <class Done>
    static bool waitFor(Done done, std::chrono::milliseconds timeout) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeout.count())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    // foot running `cat > FILE` in a script of its own: sway hands an exec line to the shell after its
    // own quoting.
    std::filesystem::path terminalScript(const char* name, const char* title,
                                         const std::filesystem::path& file) const {
        std::filesystem::path script = runtime_ / name;
        std::ofstream(script) << "#!/bin/sh\nexec foot --title '" << title
                              << "' sh -c 'stty -icanon -echo; exec cat > " << file.string() << "'\n";
        std::filesystem::permissions(
            script, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                        std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
        return script;
    }
    // swaymsg's output. Through the shell rather than QProcess: a fixture builds the session before the
    // test's application object exists.
    std::string swaymsg(const std::vector<std::string>& arguments, int* status = nullptr) const {
        std::string line = "swaymsg -s " + quoted(ipcSocket().string());
        for (const auto& argument : arguments)
            line += " " + quoted(argument);
        std::string output;
        FILE* pipe = popen(line.c_str(), "r");
        if (!pipe)
            return output;
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        const int result = pclose(pipe);
        if (status)
            *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
        return output;
    }
    static std::string quoted(const std::string& text) {
        std::string result = "'";
        for (char c : text)
            result += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return result + "'";
    }
    std::filesystem::path ipcSocket() const {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(runtime_, ignored))
            if (entry.path().filename().string().starts_with("sway-ipc."))
                return entry.path();
        return {};
    }
    static std::string focusedTitleIn(const QJsonObject& node) {
        if (node.value("focused").toBool() && node.value("type").toString().endsWith("con"))
            return node.value("name").toString().toStdString();
        for (const char* children : {"nodes", "floating_nodes"})
            for (const auto& child : node.value(children).toArray())
                if (std::string title = focusedTitleIn(child.toObject()); !title.empty())
                    return title;
        return {};
    }
    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path runtime_;
    std::filesystem::path typed_;
    std::filesystem::path other_;
    QProcess sway_;
    bool ready_ = false;
    std::string problem_;
};

} // namespace pondra::testing
