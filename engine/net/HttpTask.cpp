// The HTTP awaitable: posts when awaited, wakes its task with the answer and
// cancels the transfer when the task is destroyed before the answer came.
#include "engine/net/HttpTask.h"

#include <cassert>

namespace engine {

Http::Http(Http&& other) noexcept
    : client(other.client),
      request(std::move(other.request)),
      exchange(std::move(other.exchange)),
      id(std::exchange(other.id, 0)) {
    // Moved only before it is awaited: a posted exchange stays in its frame.
    assert(!exchange && "an awaited Http cannot be moved");
}

Http::~Http() {
    if (exchange && !exchange->answered) client->Cancel(id);
}

void Http::await_suspend(Task::Handle waiting) {
    exchange = std::make_shared<Exchange>();
    exchange->wakeup = ParkUntilWoken(waiting);
    std::weak_ptr<Exchange> weak = exchange;
    id = client->Post(std::move(request), [weak](const HttpResult& result) {
        auto alive = weak.lock();
        if (!alive) return;  // the task is gone; a client that could not cancel answers late
        alive->answered = true;
        alive->result = result;
        alive->wakeup.Wake();
    });
}

HttpResult Http::await_resume() {
    return std::move(exchange->result);
}

}  // namespace engine
