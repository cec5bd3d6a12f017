#pragma once
// Code that might wait on a FIFO, run so that a test fails instead of hanging: past the deadline
// every FIFO named is given a writer that closes at once, and whatever waited on one meets its
// end and goes on.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fixture {

// Runs body on this thread; true when it returned before the deadline.
inline bool ReturnsWithoutWaiting(const std::function<void()>& body, const std::vector<std::string>& fifos,
                                  std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false, late = false;
    std::thread watch([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (changed.wait_for(lock, deadline, [&] { return done; })) return;
        late = true;
        while (!changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return done; }))
            for (const std::string& fifo : fifos) {
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
            }
    });
    body();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    changed.notify_all();
    watch.join();
    return !late;
}

}  // namespace fixture
