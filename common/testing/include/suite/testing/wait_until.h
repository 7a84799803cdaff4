#pragma once

#include <chrono>
#include <thread>

namespace suite::testing {

// Asks `done` again and again until it holds or `timeout` has passed; true when it held. Between two asks
// it calls `between`, which a test with an event loop or a condition variable uses to run or wait on it.
template <class Done, class Between>
bool waitUntil(Done done, std::chrono::milliseconds timeout, Between between) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        between();
    }
    return true;
}

// The same with a short sleep between two asks.
template <class Done>
bool waitUntil(Done done, std::chrono::milliseconds timeout) {
    return waitUntil(done, timeout, [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
}

} // namespace suite::testing
