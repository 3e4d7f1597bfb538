// The HTTP client in the browser, over emscripten's fetch (an asynchronous
// XMLHttpRequest). It keeps the desktop client's promises: completions are
// delivered from Pump() on the main loop, exactly once; an HTTP error status
// is an answer, not a transport error; the time-out covers the whole exchange;
// a cancelled or destroyed client never calls back. TLS is the browser's own.
#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

#include "engine/net/HttpClient.h"

namespace engine {
namespace {

struct Completion {
    HttpRequestId id = 0;
    std::function<void(const HttpResult&)> done;
    HttpResult result;
};

class FetchHttpClient;

struct Transfer {
    FetchHttpClient* client = nullptr;
    HttpRequestId id = 0;
    std::string url;
    std::string body;
    emscripten_fetch_t* fetch = nullptr;
    double startedMs = 0;
    std::optional<double> timeoutSeconds;
    std::optional<std::size_t> maxBodyBytes;
    bool tooLarge = false;  // seen by the progress handler; ended from Pump
    std::function<void(const HttpResult&)> done;
};

// The request behind a fetch still in flight: emscripten's close frees the
// fetch but leaves its request running, whose handlers would later write into
// the freed memory and call back with it. Stopped here first, handlers and all.
// clang-format off
EM_JS(void, fendry_fetch_stop, (unsigned int id), {
    var xhr = typeof Fetch !== "undefined" && Fetch.xhrs ? Fetch.xhrs[id - 1] : null;
    if (!xhr) return;
    xhr.onload = xhr.onerror = xhr.ontimeout = xhr.onprogress = xhr.onreadystatechange = null;
    try { xhr.abort(); } catch (e) {}
});
// clang-format on

constexpr unsigned short kFetchDone = 4;  // the request's readyState once it has ended

// Ends a fetch for good. One still in flight is stopped and left unclosed:
// emscripten's close of a running fetch calls its error handler from inside
// the close and frees what its request may still use. That costs the small
// fetch record, once per cancelled or timed-out request.
void Abandon(emscripten_fetch_t* fetch) {
    if (!fetch) return;
    fetch->userData = nullptr;
    if (fetch->readyState != kFetchDone) {
        fendry_fetch_stop(fetch->id);
        return;
    }
    emscripten_fetch_close(fetch);
}

std::string TimeoutText(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "the request timed out after %.3g s", seconds);
    return text;
}

class FetchHttpClient final : public HttpClient {
public:
    ~FetchHttpClient() override {
        // Unfinished requests are stopped; their callbacks never run.
        for (auto& [id, transfer] : transfers) Abandon(transfer->fetch);
    }

    HttpRequestId Post(HttpRequest request, std::function<void(const HttpResult&)> done) override {
        const HttpRequestId id = nextId++;
        auto transfer = std::make_unique<Transfer>();
        transfer->client = this;
        transfer->id = id;
        transfer->url = std::move(request.url);
        transfer->body = EncodeForm(request.form);
        transfer->timeoutSeconds = request.timeoutSeconds;
        transfer->maxBodyBytes = request.maxBodyBytes;
        transfer->done = std::move(done);
        transfer->startedMs = emscripten_get_now();
        if (!transfer->url.starts_with("http://") && !transfer->url.starts_with("https://")) {
            HttpResult result;
            result.transportError = "only http and https addresses are supported: " + transfer->url;
            completed.push_back({id, std::move(transfer->done), std::move(result)});
            return id;
        }

        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, "POST");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.requestHeaders = kHeaders;
        attr.requestData = transfer->body.data();
        attr.requestDataSize = transfer->body.size();
        if (transfer->timeoutSeconds) {
            const double ms = *transfer->timeoutSeconds * 1000.0;
            attr.timeoutMSecs = static_cast<unsigned long>(ms < 1 ? 1 : ms);
        }
        attr.userData = transfer.get();
        attr.onsuccess = &FetchHttpClient::Finished;
        attr.onerror = &FetchHttpClient::Finished;
        attr.onprogress = &FetchHttpClient::Progressed;
        Transfer* raw = transfer.get();
        transfers.emplace(id, std::move(transfer));
        emscripten_fetch_t* fetch = emscripten_fetch(&attr, raw->url.c_str());
        // A fetch that fails at once has already been handed over (and raw freed).
        if (auto it = transfers.find(id); it != transfers.end()) it->second->fetch = fetch;
        return id;
    }

    void Pump() override {
        // The whole-exchange limit, measured here as the desktop's is by curl.
        const double now = emscripten_get_now();
        for (auto it = transfers.begin(); it != transfers.end();) {
            Transfer& transfer = *it->second;
            const bool timedOut =
                transfer.timeoutSeconds && now - transfer.startedMs >= *transfer.timeoutSeconds * 1000.0;
            if (timedOut || transfer.tooLarge) {
                Abandon(transfer.fetch);
                HttpResult result;
                result.transportError = transfer.tooLarge ? BodyTooLargeText(*transfer.maxBodyBytes)
                                                          : TimeoutText(*transfer.timeoutSeconds);
                result.timedOut = !transfer.tooLarge;
                completed.push_back({transfer.id, std::move(transfer.done), std::move(result)});
                it = transfers.erase(it);
            } else {
                ++it;
            }
        }
        // Callbacks run last and from a copy: they may post new requests.
        std::vector<Completion> ready;
        ready.swap(completed);
        for (auto& completion : ready) {
            if (completion.done) completion.done(completion.result);
        }
    }

    size_t InFlight() const override { return transfers.size() + completed.size(); }

    bool Cancel(HttpRequestId id) override {
        auto it = transfers.find(id);
        if (it != transfers.end()) {
            Abandon(it->second->fetch);
            transfers.erase(it);
            return true;
        }
        // Failed at once, or finished but not yet delivered.
        for (auto c = completed.begin(); c != completed.end(); ++c) {
            if (c->id == id) {
                completed.erase(c);
                return true;
            }
        }
        return false;
    }

private:
    static constexpr const char* kHeaders[] = {"Content-Type", "application/x-www-form-urlencoded", nullptr};

    // The browser gathers the body itself; past the cap (announced, or
    // received so far) the request is marked and Pump stops it, as it does
    // one that ran out of time: stopping it from inside its own handler is
    // not safe.
    static void Progressed(emscripten_fetch_t* fetch) {
        auto* transfer = static_cast<Transfer*>(fetch->userData);
        if (!transfer || !transfer->maxBodyBytes) return;
        const std::uint64_t cap = *transfer->maxBodyBytes;
        if (fetch->totalBytes > cap || fetch->dataOffset + fetch->numBytes > cap) transfer->tooLarge = true;
    }

    // Runs from the browser's event loop, between frames.
    static void Finished(emscripten_fetch_t* fetch) {
        auto* transfer = static_cast<Transfer*>(fetch->userData);
        if (!transfer) return;  // being abandoned: the close frees it
        FetchHttpClient* client = transfer->client;
        auto it = client->transfers.find(transfer->id);
        if (it == client->transfers.end()) {
            Abandon(fetch);
            return;
        }
        HttpResult result;
        result.status = fetch->status;
        if (fetch->data && fetch->numBytes > 0) result.body.assign(fetch->data, fetch->numBytes);
        if (transfer->maxBodyBytes && fetch->numBytes > *transfer->maxBodyBytes) {
            result.transportError = BodyTooLargeText(*transfer->maxBodyBytes);
            result.body.clear();
        } else if (fetch->status == 0) {
            // No answer: refused, unreachable, blocked, or the browser's own time-out.
            const double elapsed = (emscripten_get_now() - transfer->startedMs) / 1000.0;
            if (transfer->timeoutSeconds && elapsed >= *transfer->timeoutSeconds) {
                result.transportError = TimeoutText(*transfer->timeoutSeconds);
            } else {
                result.transportError = "the request to " + transfer->url + " failed: no answer";
            }
            result.body.clear();
        }
        Abandon(fetch);
        client->completed.push_back({transfer->id, std::move(transfer->done), std::move(result)});
        client->transfers.erase(it);
    }

    std::map<HttpRequestId, std::unique_ptr<Transfer>> transfers;
    std::vector<Completion> completed;
    HttpRequestId nextId = 1;
};

}  // namespace

std::unique_ptr<HttpClient> MakeBrowserHttpClient() {
    return std::make_unique<FetchHttpClient>();
}

}  // namespace engine
