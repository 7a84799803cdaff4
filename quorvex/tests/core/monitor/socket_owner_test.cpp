// The helper's socket lives where only this user can reach it, and the client talks to no helper that
// another user serves: the folder's owner, mode and kind are checked, and the server's uid before anything
// is sent.
#include "quorvex/monitor/helper_connection.h"
#include "quorvex/monitor/protocol.h"
#include "suite/testing/temp_dir.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using monitor::privateFolder;
using suite::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// The uid and gid the tests give to another user's folder and fake helper.
constexpr uid_t kNobody = 65534;

// lstat reports a symlink itself rather than its target; the mask keeps the permission, setuid,
// setgid and sticky bits. A failed lstat leaves st zeroed, giving 0.
mode_t modeOf(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

// privateFolder creates a missing folder with mode 0700 and accepts it again on a second call. It
// refuses a folder with mode 0755, a symlink even to a private folder, and, only when running as
// root so chown works, a folder owned by uid 65534; each refusal names its reason in problem.
TEST(HelperSocketFolder, IsCreatedPrivateAndRefusedWhenNotOurs) {
    TempDir dir;
    std::string problem;
    const auto fresh = privateFolder(dir / "tevo-new", problem);
    ASSERT_TRUE(fresh) << problem;
    EXPECT_EQ(modeOf(*fresh), 0700u);
    EXPECT_TRUE(privateFolder(dir / "tevo-new", problem)) << "our own folder is used again";

    fs::create_directory(dir / "open");
    ::chmod((dir / "open").c_str(), 0755);
    fs::create_directory(dir / "real");
    ::chmod((dir / "real").c_str(), 0700);
    fs::create_directory_symlink(dir / "real", dir / "link");
    struct Case {
        const char* name;
        const char* reason;
    };
    std::vector<Case> cases = {{"open", "open to other users"}, {"link", "not a folder"}};
    if (::geteuid() == 0) {
        fs::create_directory(dir / "theirs");
        ::chmod((dir / "theirs").c_str(), 0700);
        ASSERT_EQ(::chown((dir / "theirs").c_str(), kNobody, kNobody), 0);
        cases.push_back({"theirs", "another user"});
    }
    for (const Case& c : cases) {
        problem.clear();
        EXPECT_FALSE(privateFolder(dir / c.name, problem)) << c.name;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << c.name << ": " << problem;
    }
}

// Another user pre-created a socket and serves it: the client connects, sees the uid and sends nothing.
TEST(HelperSocketFolder, ClientSendsNothingToAHelperOfAnotherUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "serving as another user needs root";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    const fs::path socketPath = dir / "tevo.sock";
    // The child writes one byte after listen, so the parent never connects before the socket
    // exists.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t server = ::fork();
    ASSERT_GE(server, 0);
    // The child sets the gid before the uid, since without root it could no longer change the gid.
    // It exits 100 or 101 if set-up fails, 1 if any bytes arrive within a second of accepting, and
    // 0 otherwise.
    if (server == 0) {
        // The other user's fake helper: reports how many bytes it was sent.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(100);
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socketPath.c_str());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0)
            ::_exit(101);
        ::chmod(socketPath.c_str(), 0777);
        [[maybe_unused]] ssize_t told = ::write(ready[1], "r", 1);
        const int client = ::accept(fd, nullptr, nullptr);
        pollfd p{client, POLLIN, 0};
        char buffer[8192];
        // A poll timeout counts as nothing received; a closed peer makes recv return 0, which
        // counts the same.
        const ssize_t n = ::poll(&p, 1, 1000) == 1 ? ::recv(client, buffer, sizeof buffer, 0) : 0;
        ::_exit(n > 0 ? 1 : 0);
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);

    auto connection = monitor::HelperConnection::connect(socketPath);
    EXPECT_FALSE(connection) << "a helper of uid 65534 was accepted";
    // If connect let the helper through, a start request is sent so the child's exit status shows
    // it too.
    if (connection) {
        monitor::HelperConnection::Reply reply;
        connection->request(monitor::ControlCode::StartMonitor, monitor::encodeStart({5, "/dev/pts/12"}),
                            reply);
    }
    int status = 0;
    // Exit status 0 means the child set up and received no bytes.
    ASSERT_EQ(::waitpid(server, &status, 0), server);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the fake helper received a request";
}
