/*
 * Sends a string in fixed-size blocks through a writer callback on a worker thread, while other
 * threads pause, resume, cancel and read progress through shared atomics. Start waits for any
 * earlier run first, and data must stay alive until the run ends. The destructor cancels and
 * joins.
 */
#include "quorvex/file_transfer.h"

FileTransferJob::~FileTransferJob() {
    Cancel();
    Wait();
}

void FileTransferJob::Start(const std::string* data, std::size_t blockSize, Writer writer) {
    Wait();
    sent_ = 0;
    written_ = 0;
    size_ = data->size();
    cancel_ = false;
    paused_ = false;
    running_ = true;
    worker_ =
        std::thread(&FileTransferJob::Run, this, data, blockSize == 0 ? 1 : blockSize, std::move(writer));
}

void FileTransferJob::WaitWhilePaused() {
    std::unique_lock lock(mutex_);
    resumed_.wait(lock, [this] { return !paused_.load() || cancel_.load(); });
}

void FileTransferJob::Run(const std::string* data, std::size_t blockSize, Writer writer) {
    const std::size_t size = data->size();
    const std::size_t whole = size / blockSize;
    for (std::size_t i = 0; i < whole && !cancel_.load(); ++i) {
        WaitWhilePaused();
        if (cancel_.load())
            break;
        sent_ += blockSize;
        // sent_ counts bytes handed to the writer and drives Percent; written_ adds up what the
        // writer reports.
        written_ += writer(data->data() + i * blockSize, blockSize);
    }
    const std::size_t rest = size % blockSize;
    if (rest != 0 && !cancel_.load()) {
        WaitWhilePaused();
        if (!cancel_.load()) {
            sent_ += rest;
            written_ += writer(data->data() + whole * blockSize, rest);
        }
    }
    // Cleared on exit so a cancel during this run does not stop the next one.
    cancel_ = false;
    running_ = false;
}

void FileTransferJob::Cancel() {
    // Resume wakes a paused worker so it can see the cancel and stop.
    cancel_ = true;
    Resume();
}

void FileTransferJob::Pause() {
    paused_ = true;
}

void FileTransferJob::Resume() {
    {
        std::lock_guard lock(mutex_);
        paused_ = false;
    }
    resumed_.notify_all();
}

int FileTransferJob::Percent() const {
    const std::size_t size = size_.load();
    // Example: 512 of 2048 bytes handed out gives 25, and an empty input gives 0.
    return size == 0 ? 0 : int(sent_.load() * 100 / size);
}

void FileTransferJob::Wait() {
    if (worker_.joinable())
        worker_.join();
}
