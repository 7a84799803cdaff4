#pragma once

#include "quorvex/app_context.h"
#include "quorvex/comm_owner.h"
#include "suite/testing/pseudo_terminal.h"
#include "suite/testing/temp_dir.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Records the engine's messages in arrival order, copying each received block out of the engine's buffer
// as the main frame would.
class RecordingOwner : public CommOwner {
public:
    struct Message {
        int id;
        int wParam;
        int lParam;
        std::string data;
        std::chrono::steady_clock::time_point at;
    };

    explicit RecordingOwner(CAppContext& context) : context_(context) {}

    void OnCommRxData(int wParam, int lParam) override {
        record(WM_COMM_RXDATA, wParam, lParam,
               std::string(context_.port.ReceiveBuffer(), context_.port.BytesRead()));
    }
    void OnCommPoll(int wParam, int lParam) override { record(WM_COMM_POLL, wParam, lParam, {}); }
    void OnCommTxDone(int wParam, int lParam) override { record(WM_COMM_TXDONE, wParam, lParam, {}); }
    void OnConnectionLost() override { record(0, 0, 0, {}); }

    std::vector<Message> messages(int id) {
        std::lock_guard lock(mutex_);
        std::vector<Message> out;
        for (const auto& m : messages_)
            if (m.id == id)
                out.push_back(m);
        return out;
    }
    std::string received() {
        std::string out;
        for (const auto& m : messages(WM_COMM_RXDATA))
            out += m.data;
        return out;
    }
    // Waits until `done` holds for the messages seen so far.
    bool waitFor(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    void record(int id, int w, int l, std::string data) {
        std::lock_guard lock(mutex_);
        messages_.push_back({id, w, l, std::move(data), std::chrono::steady_clock::now()});
        changed_.notify_all();
    }

    CAppContext& context_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Message> messages_;
};

// A pseudo-terminal mapped to COM1 (and more on request) in a private port folder, with a settings file
// in a private folder.
struct EngineFixture {
    suite::testing::TempDir dir;
    suite::testing::ScopedEnv ports{"COMPORTS_DIR", (dir.path() / "ports").string()};
    // Port lists look for devices in an empty /dev-like folder, not at the machine's own.
    suite::testing::ScopedEnv devices{"COMPORTS_DEV", (dir.path() / "dev").string()};
    suite::testing::ScopedEnv sysfs{"COMPORTS_SYS", (dir.path() / "sys").string()};
    std::vector<std::unique_ptr<suite::testing::PseudoTerminal>> ptys;

    EngineFixture(int count = 1) {
        std::filesystem::create_directories(dir.path() / "ports");
        for (int i = 1; i <= count; ++i)
            addPort(i);
    }
    suite::testing::PseudoTerminal& addPort(int number) {
        ptys.push_back(std::make_unique<suite::testing::PseudoTerminal>());
        std::filesystem::create_symlink(ptys.back()->slavePath(),
                                        dir.path() / "ports" / ("COM" + std::to_string(number)));
        return *ptys.back();
    }
    suite::testing::PseudoTerminal& pty(int index = 0) { return *ptys[static_cast<std::size_t>(index)]; }
    std::filesystem::path settings() const { return dir.path() / "Quorvex.ini"; }
};
