#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Sends a whole file in blocks from a worker thread: each block's size is added to the sent count before
// it is written, a cancel stops after the current block, and the worker can be paused and resumed.
class FileTransferJob {
public:
    using Writer = std::function<void(const char* data, std::size_t length)>;

    ~FileTransferJob();

    void Start(const std::string* data, std::size_t blockSize, Writer writer);
    void Cancel();
    void Pause();
    void Resume();
    bool Paused() const { return paused_.load(); }
    bool Running() const { return running_.load(); }
    std::size_t Sent() const { return sent_.load(); }
    // Percent of the data counted as sent.
    int Percent() const;
    void Wait();

private:
    void Run(const std::string* data, std::size_t blockSize, Writer writer);
    void WaitWhilePaused();

    std::thread worker_;
    std::atomic<std::size_t> sent_{0};
    std::atomic<std::size_t> size_{0};
    std::atomic<bool> cancel_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> running_{false};
    std::mutex mutex_;
    std::condition_variable resumed_;
};
