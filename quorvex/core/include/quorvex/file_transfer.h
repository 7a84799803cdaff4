#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Sends a whole file in blocks from a worker thread: each block's size is added to the sent count before
// it is written, a cancel stops after the current block, and the worker can be paused and resumed. The
// writer returns how many of a block's bytes it got out; a cancelled transfer tells how many did not.
class FileTransferJob {
public:
    using Writer = std::function<std::size_t(const char* data, std::size_t length)>;

    ~FileTransferJob();

    void Start(const std::string* data, std::size_t blockSize, Writer writer);
    void Cancel();
    void Pause();
    void Resume();
    bool Paused() const { return paused_.load(); }
    bool Running() const { return running_.load(); }
    std::size_t Sent() const { return sent_.load(); }
    // Bytes the writer reported as written.
    std::size_t Written() const { return written_.load(); }
    std::size_t Size() const { return size_.load(); }
    // Percent of the data counted as sent.
    int Percent() const;
    void Wait();

private:
    void Run(const std::string* data, std::size_t blockSize, Writer writer);
    void WaitWhilePaused();

    std::thread worker_;
    std::atomic<std::size_t> sent_{0};
    std::atomic<std::size_t> written_{0};
    std::atomic<std::size_t> size_{0};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> running_{false};
    std::mutex mutex_;
    std::condition_variable resumed_;
};
