// Awaiting an HTTP exchange in a step-wise task:
//
//   HttpResult answer = co_await Http(client, std::move(request));
//
// The request is posted when the task waits, and the task resumes in the task
// step of a later frame with the result. A task that is destroyed while it
// waits (its owner removed, its scene unloaded) cancels the transfer: the
// awaiter lives in the task's frame, and giving the transfer up is the last
// thing it does.
#pragma once

#include <memory>

#include "engine/net/HttpClient.h"
#include "engine/task/Task.h"

namespace engine {

class [[nodiscard]] Http {
public:
    Http(HttpClient& client, HttpRequest request) : client(&client), request(std::move(request)) {}
    Http(Http&& other) noexcept;
    Http& operator=(Http&&) = delete;
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;
    ~Http();

    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle waiting);
    HttpResult await_resume();

private:
    // Shared with the completion callback, which may outlive this awaiter
    // when a client cannot cancel.
    struct Exchange {
        bool answered = false;
        HttpResult result;
        TaskWakeup wakeup;
    };

    HttpClient* client;
    HttpRequest request;
    std::shared_ptr<Exchange> exchange;
    HttpRequestId id = 0;
};

}  // namespace engine
