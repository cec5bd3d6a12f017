#pragma once
// One worker thread for the platform's background decoding: jobs run one after another in the
// order given, so a few preloads cost one thread, not one each.
//
// The thread starts only once nothing of ours forks any more: SDL's video start forks (D-Bus
// launching a session bus), and a child forked while another thread holds a lock (the sanitizer
// allocator's, say) waits on it for ever, and the program on the child. Until the window's video
// has started, jobs wait in the queue; waiting for a result starts them at once.
#include <functional>
#include <future>
#include <memory>

namespace platform_internal {

// Queues a job.
void RunInBackground(std::function<void()> job);
// The worker may run from now on.
void StartBackground();
// The worker runs the queued jobs now; with no thread to be had, the caller runs them.
void AwaitBackground();

template <class F>
auto InBackground(F f) -> std::future<decltype(f())> {
    auto task = std::make_shared<std::packaged_task<decltype(f())()>>(std::move(f));
    auto result = task->get_future();
    RunInBackground([task] { (*task)(); });
    return std::async(std::launch::deferred, [result = std::move(result)]() mutable {
        AwaitBackground();
        return result.get();
    });
}

}  // namespace platform_internal
