#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

namespace pagelark {

// One worker thread running submitted work in submission order: the stand-in for a private
// serial dispatch queue. `async` enqueues; `sync` enqueues and waits for the result.
// Calling `sync` from the queue's own thread would wait forever; it runs the work inline instead.
class SerialQueue {
public:
    SerialQueue();
    ~SerialQueue(); // runs what is still queued, then stops
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> work);

    template <typename F> auto sync(F&& work) -> std::invoke_result_t<F>
    {
        using R = std::invoke_result_t<F>;
        if (isCurrent())
            return work();
        std::packaged_task<R()> task(std::forward<F>(work));
        std::future<R> result = task.get_future();
        async([&task] { task(); });
        return result.get();
    }

    // Waits until everything submitted so far has run.
    void waitUntilIdle();

    bool isCurrent() const;

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_work;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace pagelark
