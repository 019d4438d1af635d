#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

class Dustrova;

// The one road from a worker thread to the window. Workers and the window share it, and it
// outlives the window: once it is closing, posting does nothing and queued calls are dropped.
class UiRoad final {
public:
    using Call = std::function<void(Dustrova&)>;

    explicit UiRoad(Dustrova* window) : _window(window) {}
    UiRoad(const UiRoad&) = delete;
    UiRoad& operator=(const UiRoad&) = delete;

    // Any thread: queues `func(window, args...)` on the UI thread, after every earlier post.
    template <class F, class... A> void operator()(F func, A... args) {
        post([func, ... args = std::move(args)](Dustrova& window) mutable { std::invoke(func, window, args...); });
    }
    void post(Call call);

    bool closing() const { return _closing.load(std::memory_order_acquire); }

    // UI thread: from now on nothing posted reaches the window, which may then be destroyed.
    void close();

    // UI thread: runs the calls queued so far, in order, each only while not closing.
    void drain();

private:
    std::atomic<bool> _closing{false};
    std::mutex _mutex;
    Dustrova* _window; // guarded by _mutex; null once closed
    std::deque<Call> _queue;
    bool _wake_pending = false;
};
