#include "posting.h"

#include <QMetaObject>

#include "dustrova.h"

void UiRoad::post(Call call) {
    if (closing())
        return;
    std::lock_guard lock(_mutex);
    // close() takes the same lock, so the window cannot go away while a wake-up is being queued.
    if (closing() || _window == nullptr)
        return;
    try {
        _queue.push_back(std::move(call));
        if (!_wake_pending) {
            // A wake-up without payload: the calls themselves cross threads only through _queue.
            _wake_pending = QMetaObject::invokeMethod(_window, "_drain_posts", Qt::QueuedConnection);
        }
    } catch (...) {
        // Out of memory while queuing: the post is lost, as a failed post should be.
    }
}

void UiRoad::close() {
    _closing.store(true, std::memory_order_release);
    std::lock_guard lock(_mutex);
    _window = nullptr;
    _queue.clear();
}

void UiRoad::drain() {
    std::deque<Call> batch;
    Dustrova* window = nullptr;
    {
        std::lock_guard lock(_mutex);
        batch.swap(_queue);
        _wake_pending = false;
        window = _window;
    }
    for (auto& call : batch) {
        if (closing() || window == nullptr)
            return;
        try {
            call(*window);
        } catch (...) {
            // A failing widget update is absorbed here; the next queued call still runs.
        }
    }
}
