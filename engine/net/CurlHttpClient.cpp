// The HTTP client over libcurl's multi interface. Nothing here blocks: Pump()
// lets curl do what it can right now and hands over what finished. Every easy
// handle and the multi handle are owned by unique_ptrs, so a client destroyed
// with transfers in flight detaches and frees them without calling back.
#include <curl/curl.h>
#include <cassert>
#include <cstdio>
#include <map>
#include <mutex>

#include "engine/net/HttpClient.h"

namespace engine {
namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
// A header list is a linked chain, so freeing it goes through every node from the head that the
// pointer holds.
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

// libcurl's global setup has to come before its other calls. The once flag lets any number of
// clients be constructed while the setup runs a single time for the process.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What curl needs for one request. Prepare() gives curl raw pointers to this record and to
// errorText, so it lives on the heap and must not change address while its handle is in the multi
// handle.
struct Transfer {
    HttpRequestId id = 0;
    EasyHandle easy;
    HeaderList headers;
    std::string body;
    std::optional<std::size_t> maxBodyBytes;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};
    std::function<void(const HttpResult&)> done;
};

// Taking less than curl offers aborts the transfer (CURLE_WRITE_ERROR), so
// an endless or oversized answer costs at most the cap.
size_t AppendBody(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Compared by subtraction so that no sum can overflow. It cannot go below zero, because a
    // chunk is appended only if it fits: with a cap of 10 and 8 bytes held, 2 more are taken and 3
    // are refused.
    if (transfer.maxBodyBytes && bytes > *transfer.maxBodyBytes - transfer.body.size()) {
        transfer.tooLarge = true;
        return 0;
    }
    transfer.body.append(data, bytes);
    return bytes;
}

// A request waits in transfers, or in failedAtStart if it never got going, and leaves by Pump() or
// Cancel(). Taking it out of its container is what keeps its callback from running twice.
class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(std::optional<std::filesystem::path> caFile) : caFile(std::move(caFile)) {
        GlobalInit();
        multi.reset(curl_multi_init());
        assert(multi && "curl_multi_init failed");
    }

    ~CurlHttpClient() override {
        // An easy handle must leave the multi handle before it is cleaned up, so all are detached
        // before clear() frees them.
        for (auto& [id, transfer] : transfers) curl_multi_remove_handle(multi.get(), transfer->easy.get());
        transfers.clear();
    }

    HttpRequestId Post(HttpRequest request, std::function<void(const HttpResult&)> done) override {
        const HttpRequestId id = nextId++;
        auto transfer = std::make_unique<Transfer>();
        transfer->id = id;
        transfer->done = std::move(done);
        std::string problem = Prepare(*transfer, request);
        // The handle joins the multi handle only if Prepare() succeeded. On either failure it is
        // in no multi handle, so the record can simply be freed when Post() returns.
        if (problem.empty() && curl_multi_add_handle(multi.get(), transfer->easy.get()) != CURLM_OK)
            problem = "the transfer could not be started";
        if (!problem.empty()) {
            // Still delivered from a later Pump, like every other completion.
            HttpResult result;
            result.transportError = std::move(problem);
            failedAtStart.emplace_back(id, Completion{std::move(transfer->done), std::move(result)});
            return id;
        }
        // Moving the unique_ptr leaves the Transfer where it is, so the pointers curl already
        // holds stay good.
        transfers.emplace(id, std::move(transfer));
        return id;
    }

    void Pump() override {
        std::vector<Completion> completed;
        // Emptied before any callback runs: a callback whose own Post() fails at the start adds to
        // the cleared list, and that failure is delivered by the next Pump().
        for (auto& [id, completion] : failedAtStart) completed.push_back(std::move(completion));
        failedAtStart.clear();

        if (!transfers.empty()) {
            int running = 0;
            curl_multi_perform(multi.get(), &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                Transfer* transfer = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
                assert(transfer && "a curl transfer without its record");
                HttpResult result;
                // An HTTP error such as 404 is an answer and leaves transportError empty. The
                // status is read for failed transfers too, so an answer cut off at the cap can
                // carry 200 beside its transport error.
                curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &result.status);
                // Tested before curl's own result, since the refused write also ends as a curl
                // error, whose text would not mention the cap.
                if (transfer->tooLarge) {
                    result.transportError = BodyTooLargeText(*transfer->maxBodyBytes);
                } else if (message->data.result != CURLE_OK) {
                    result.transportError = transfer->errorText[0] ? transfer->errorText
                                                                   : curl_easy_strerror(message->data.result);
                    result.timedOut = message->data.result == CURLE_OPERATION_TIMEDOUT;
                }
                // After other transport errors, a time-out for example, the part of the body that
                // had arrived is still passed on.
                if (!transfer->tooLarge) result.body = std::move(transfer->body);
                // Removing the handle invalidates message, so its result is read above. The
                // extracted node then keeps the Transfer alive to the end of this pass, and its
                // easy handle is freed only after being detached.
                curl_multi_remove_handle(multi.get(), message->easy_handle);
                auto node = transfers.extract(transfer->id);
                completed.push_back({std::move(node.mapped()->done), std::move(result)});
            }
        }
        // Callbacks run last, once curl is no longer being walked: they may
        // post new requests.
        for (auto& completion : completed) {
            if (completion.done) completion.done(completion.result);
        }
    }

    // Requests that failed at the start count as well, as their callbacks are still owed.
    size_t InFlight() const override { return transfers.size() + failedAtStart.size(); }

    bool Cancel(HttpRequestId id) override {
        if (auto it = transfers.find(id); it != transfers.end()) {
            curl_multi_remove_handle(multi.get(), it->second->easy.get());
            transfers.erase(it);
            return true;
        }
        // A request that failed at the start can still be cancelled until the next Pump() collects
        // it.
        for (auto it = failedAtStart.begin(); it != failedAtStart.end(); ++it) {
            if (it->first == id) {
                failedAtStart.erase(it);
                return true;
            }
        }
        return false;
    }

private:
    // Holds the callback apart from its Transfer, so the curl handle can be gone before the
    // callback runs.
    struct Completion {
        std::function<void(const HttpResult&)> done;
        HttpResult result;
    };

    // Sets up the easy handle; returns what went wrong, or nothing.
    std::string Prepare(Transfer& transfer, const HttpRequest& request) {
        transfer.easy.reset(curl_easy_init());
        CURL* easy = transfer.easy.get();
        if (!easy) return "the transfer could not be created";
        bool ok = true;
        // curl_easy_setopt is variadic, so each value must arrive in the exact type its option
        // expects, hence 1L and the curl_off_t cast. After the first failure the remaining options
        // are skipped.
        auto set = [&](CURLoption option, auto value) {
            ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
        };
        // This string dies with the function, so curl is told to copy it. The size is set before
        // the copy because curl uses it to know how many bytes to take.
        const std::string body = EncodeForm(request.form);
        // curl does not copy the header list, so the Transfer owns it for as long as the request
        // runs.
        transfer.headers.reset(curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded"));
        // No "Expect: 100-continue" round trip before larger forms.
        transfer.headers.reset(curl_slist_append(transfer.headers.release(), "Expect:"));
        set(CURLOPT_URL, request.url.c_str());
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        set(CURLOPT_COPYPOSTFIELDS, body.c_str());
        set(CURLOPT_HTTPHEADER, transfer.headers.get());
        set(CURLOPT_WRITEFUNCTION, &AppendBody);
        set(CURLOPT_WRITEDATA, &transfer);
        // AppendBody() counts against this as data arrives. No value means no limit, while 0
        // refuses the first non-empty chunk.
        transfer.maxBodyBytes = request.maxBodyBytes;
        set(CURLOPT_ERRORBUFFER, transfer.errorText);
        set(CURLOPT_PRIVATE, &transfer);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_FOLLOWLOCATION, 0L);
        // Peers are always verified; a configured CA file adds to the system's.
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (caFile) set(CURLOPT_CAINFO, caFile->c_str());
        if (request.timeoutSeconds) {
            // curl reads 0 as no time limit, so anything below one millisecond becomes 1: 0.0004 s
            // gives 1, and 2.5 s gives 2500.
            const double ms = *request.timeoutSeconds * 1000.0;
            set(CURLOPT_TIMEOUT_MS, static_cast<long>(ms < 1 ? 1 : ms));
        }
        return ok ? std::string() : "the transfer could not be set up for " + request.url;
    }

    std::optional<std::filesystem::path> caFile;
    MultiHandle multi;
    std::map<HttpRequestId, std::unique_ptr<Transfer>> transfers;
    std::vector<std::pair<HttpRequestId, Completion>> failedAtStart;
    // Counts up from 1, leaving 0 as the value of an id not yet given.
    HttpRequestId nextId = 1;
};

}  // namespace

std::unique_ptr<HttpClient> MakeCurlHttpClient(std::optional<std::filesystem::path> caFile) {
    return std::make_unique<CurlHttpClient>(std::move(caFile));
}

}  // namespace engine
