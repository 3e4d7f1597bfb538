// An HTTP client for tests: requests wait until the test answers them, and
// answers are delivered from the next Pump(), as a real transfer's would be.
#pragma once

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

private:
    engine::HttpRequestId lastId = 0;
    std::vector<Request> waiting;
    std::vector<std::pair<Request, engine::HttpResult>> answered;
};
