/*
 * Runs queued jobs one at a time, in the order posted, on a single lazily made thread. Post only
 * queues until Start has been called, and from then on it starts the thread if none exists. Await
 * calls Start, and if no thread could be made it runs the queue on the caller's thread. The
 * destructor sets stopping_ and joins, and Run leaves only once the queue is empty.
 */
#include "background.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// At exit it finishes what is queued and is joined.
class Worker {
public:
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

    void Post(std::function<void()> job) {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
        if (mayRun_) StartThread();
        wake_.notify_one();
    }

    void Start() {
        std::lock_guard<std::mutex> lock(mutex_);
        mayRun_ = true;
        if (!jobs_.empty()) StartThread();
    }

    void Await() {
        Start();
        std::unique_lock<std::mutex> lock(mutex_);
        // The loop runs only when no thread exists, which after Start means making one failed.
        // With a live thread Await returns at once, and the caller waits on the job's future
        // instead.
        while (!thread_.joinable() && !jobs_.empty()) {
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

private:
    // Under the lock; without a thread the jobs wait for Await.
    void StartThread() {
        if (thread_.joinable() || noThread_) return;
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // The failure is kept so later posts do not try again, and their jobs wait for Await.
            noThread_ = true;
        }
    }

    void Run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                // A wake for stopping_ returns only once the queue is drained, so jobs queued
                // before exit still run.
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // The job runs outside the lock, so Post can queue more meanwhile.
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool mayRun_ = false, noThread_ = false, stopping_ = false;
    std::thread thread_;
};

Worker g_worker;

}  // namespace

void platform_internal::RunInBackground(std::function<void()> job) { g_worker.Post(std::move(job)); }
void platform_internal::StartBackground() { g_worker.Start(); }
void platform_internal::AwaitBackground() { g_worker.Await(); }
