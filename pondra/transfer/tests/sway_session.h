#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pondra::testing {

// A headless sway session for one test with foot running `cat > FILE` as the focused native Wayland
// window. sway refuses to run as root, so the session runs as an unprivileged user of the tests' own
// (created when missing); this process, root or not, reaches its socket by path.
class SwaySession {
public:
    static constexpr const char* kUser = "pondra-wayland-test";

    SwaySession() {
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
        // The target in a script of its own: sway hands an exec line to the shell after its own quoting.
        const std::filesystem::path target = runtime_ / "target.sh";
        std::ofstream(target)
            << "#!/bin/sh\nexec foot --title 'Wayland target' sh -c 'stty -icanon -echo; exec cat > "
            << typed_.string() << "'\n";
        std::filesystem::permissions(
            target, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                        std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
        std::ofstream(runtime_ / "sway.config") << "output HEADLESS-1 resolution 1024x768\n"
                                                   "xwayland disable\n"
                                                   "exec "
                                                << target.string() << "\n";
        if (chown(folder, uid, gid) != 0 || chown(target.c_str(), uid, gid) != 0 ||
            chmod(folder, 0700) != 0) {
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
        // Ready when the socket is there and foot has opened the file (its window has the focus then).
        if (!waitFor([&] { return std::filesystem::exists(socket()) && std::filesystem::exists(typed_); },
                     std::chrono::seconds(30))) {
            problem_ = "sway or foot did not come up; sway.log: " + Log();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // foot maps its window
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
    // What foot has received so far.
    std::string Typed() const { return read(typed_); }
    std::string Log() const { return read(runtime_ / "sway.log"); }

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
    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path runtime_;
    std::filesystem::path typed_;
    QProcess sway_;
    bool ready_ = false;
    std::string problem_;
};

} // namespace pondra::testing
