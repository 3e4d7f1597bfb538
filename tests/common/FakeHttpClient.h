// An HTTP client for tests: requests wait until the test answers them, and
// answers are delivered from the next Pump(), as a real transfer's would be.
#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "engine/net/HttpClient.h"

class FakeHttpClient : public engine::HttpClient {
public:
    struct Request {
        engine::HttpRequestId id = 0;
        engine::HttpRequest request;
        std::function<void(const engine::HttpResult&)> done;
    };

    engine::HttpRequestId Post(engine::HttpRequest request,
                               std::function<void(const engine::HttpResult&)> done) override {
        waiting.push_back({++lastId, std::move(request), std::move(done)});
        posted.push_back(waiting.back().request);
        return lastId;
    }

    void Pump() override {
        auto ready = std::move(answered);
        answered.clear();
        for (auto& [request, result] : ready) request.done(result);
    }

    size_t InFlight() const override { return waiting.size() + answered.size(); }

    // Drops a transfer that is waiting or answered but not yet delivered, as
    // the real client does; with cancels false it refuses, as a client that
    // cannot cancel would.
    bool Cancel(engine::HttpRequestId id) override {
        if (!cancels) return false;
        auto waitingIt =
            std::find_if(waiting.begin(), waiting.end(), [id](const Request& r) { return r.id == id; });
        if (waitingIt != waiting.end()) {
            waiting.erase(waitingIt);
        } else {
            auto answeredIt = std::find_if(answered.begin(), answered.end(),
                                           [id](const auto& entry) { return entry.first.id == id; });
            if (answeredIt == answered.end()) return false;
            answered.erase(answeredIt);
        }
        cancelled.push_back(id);
        return true;
    }

    // Answers the oldest waiting request (delivered at the next Pump).
    void AnswerNext(engine::HttpResult result) {
        if (waiting.empty()) return;
        answered.emplace_back(std::move(waiting.front()), std::move(result));
        waiting.erase(waiting.begin());
    }
    void AnswerAll(const engine::HttpResult& result) {
        while (!waiting.empty()) AnswerNext(result);
    }

    size_t Waiting() const { return waiting.size(); }
    // Every request posted so far, oldest first.
    std::vector<engine::HttpRequest> posted;
    // The ids of the transfers cancelled so far, in order.
    std::vector<engine::HttpRequestId> cancelled;
    bool cancels = true;

private:
    engine::HttpRequestId lastId = 0;
    std::vector<Request> waiting;
    std::vector<std::pair<Request, engine::HttpResult>> answered;
};
