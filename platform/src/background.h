#pragma once
// One worker thread for the platform's background decoding: jobs run one after another in the
// order given, so a few preloads cost one thread, not one each.
#include <functional>
#include <future>
#include <memory>

namespace platform_internal {

// Queues a job; throws std::system_error when no thread can be had.
void RunInBackground(std::function<void()> job);

template <class F>
auto InBackground(F f) -> std::future<decltype(f())> {
    auto task = std::make_shared<std::packaged_task<decltype(f())()>>(std::move(f));
    auto result = task->get_future();
    RunInBackground([task] { (*task)(); });
    return result;
}

}  // namespace platform_internal
