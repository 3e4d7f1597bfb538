// The web build's figures, in headless Chromium as a 412 x 915 phone at pixel
// ratio 2.6 against a local content server on loopback (`serve --web-root`):
//   - the page's download: every file of the web build as the server sends it
//     to a client that takes gzip, beside its size on disk, and the part of
//     it on the main menu's path (all but the files fetched once it is up);
//   - navigation to an interactive main menu (window.fendryReady): the first
//     load of a new browser profile, then loads after the HTTP cache was
//     emptied through DevTools (the browser may still keep its compiled
//     code) and loads that revalidate the cache (304s), with the service
//     worker passed by, and loads the service worker answers; the server's
//     certificate is signed by an authority the browser trusts, as a phone
//     set up by ./run --web --lan does (a browser caches nothing for a
//     certificate it was only told to accept);
//   - a frame of the game table, timed in the page by the debug hook
//     (fendryDebug.frameMs: the game's own work for a frame, updates and
//     draw calls, without the wait for the next animation frame).
//
//   build/bin/web_bench [--dist DIR] [--loads N]
#include "common/ServerProcess.h"
#include "server/catalog/Catalog.h"
#include "web/GamePage.h"
#include "web/TrustedSite.h"
#include "web/WebDriver.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::size_t Discard(char*, std::size_t size, std::size_t count, void* total) {
    *static_cast<std::size_t*>(total) += size * count;
    return size * count;
}

// Bytes of the body as sent to a client that takes gzip and brotli, as
// Chromium does over HTTPS.
std::size_t SentBytes(const ServerProcess& server, const std::string& path) {
    std::size_t total = 0;
    CURL* curl = curl_easy_init();
    const std::string url = server.BaseUrl() + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, server.Certificate().certFile.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &total);
    curl_slist* headers = curl_slist_append(nullptr, "Accept-Encoding: gzip, deflate, br");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK || status != 200) {
        std::fprintf(stderr, "web_bench: %s answered %ld (%s)\n", path.c_str(), status,
                     curl_easy_strerror(code));
        return 0;
    }
    return total;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "web_bench: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path dist = fs::path(FENDRY_SOURCE_DIR) / "build-web" / "dist";
    int loads = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dist" && i + 1 < argc) {
            dist = argv[++i];
        } else if (arg == "--loads" && i + 1 < argc) {
            loads = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--help" || arg == "-h") {
            std::puts(
                "usage: web_bench [--dist DIR] [--loads N]\n"
                "The web build's download size, time to an interactive main menu and a game table\n"
                "frame in headless Chromium; DIR defaults to build-web/dist (scripts/build-web.sh).");
            return 0;
        } else {
            return Fail("unknown argument " + arg + " (see --help)");
        }
    }
    if (!fs::exists(dist / "index.html"))
        return Fail("no web build in " + dist.string() + " (scripts/build-web.sh)");
    auto tools = webtest::FindBrowserTools();
    if (!tools) return Fail(tools.ErrorText());

    // The language files only: the kinds and word lists beside them are not imported.
    const std::vector<fs::path> catalogue =
        server::catalog::CatalogueFiles(FENDRY_SOURCE_DIR "/content/cards");
    auto site = webtest::MakeTrustedSite();
    if (!site) return Fail(site.ErrorText());
    ServerProcessOptions options;
    options.catalogueFiles = catalogue;
    options.extraArguments = {"--web-root", dist.string()};
    options.certificate = TestCertificate{site.Value()->certFile, site.Value()->keyFile};
    auto server = ServerProcess::Start(options);
    if (!server) return Fail(server.ErrorText());

    std::printf("Machine: %u hardware threads, load average %s at the start\n",
                std::thread::hardware_concurrency(), LoadAverage().c_str());
    std::printf("\nDownload (as sent to a browser that takes gzip and brotli)\n");
    std::size_t sent = 0, onDisk = 0, menuSent = 0;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dist))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.' &&
            entry.path().extension() != ".br")  // the brotli forms are how files are sent, not more files
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::size_t bytes = SentBytes(*server.Value(), "/" + file.filename().string());
        const std::size_t size = fs::file_size(file);
        sent += bytes;
        onDisk += size;
        // The files fetched once the main menu is up are off the menu's path.
        if (file.filename().string().rfind("fendry-later.", 0) != 0) menuSent += bytes;
        std::printf("  %-14s %9zu bytes sent  (%9zu on disk)\n", file.filename().c_str(), bytes, size);
    }
    std::printf("  %-14s %9zu bytes sent  (%9zu on disk) = %.2f MB sent\n", "total", sent, onDisk,
                sent / 1e6);
    std::printf("  %-14s %9zu bytes sent (all but fendry-later.*)\n", "main menu's", menuSent);

    auto browser = webtest::Browser::Start(tools.Value(), {}, {}, site.Value()->home);
    if (!browser) return Fail(browser.ErrorText());
    webtest::Browser& b = *browser.Value();
    // The moment the page says it is ready, in milliseconds from navigation.
    auto marked = b.DevTools("Page.addScriptToEvaluateOnNewDocument",
                             {{"source",
                               "Object.defineProperty(window, 'fendryReady', {configurable: true,"
                               " get() { return this.__ready; },"
                               " set(v) { this.__ready = v; if (v && !window.__readyAt)"
                               " window.__readyAt = performance.now(); }});"}});
    if (!marked) return Fail(marked.ErrorText());
    webtest::GamePage page(b, server.Value()->BaseUrl() + "/");
    // What the page's own requests moved over the network, in bytes.
    const std::string transferred =
        "return [performance.getEntriesByType('navigation'), performance.getEntriesByType('resource')]"
        ".flat().reduce((sum, e) => sum + e.transferSize, 0);";
    struct Loads {
        std::vector<double> ms;
        std::vector<double> bytes;
    };
    auto load = [&](Loads& into) -> bool {
        if (auto opened = page.Open(false); !opened) {
            Fail(opened.ErrorText());
            return false;
        }
        auto at = b.Execute("return window.__readyAt;");
        auto bytes = b.Execute(transferred);
        if (!at || !at.Value().is_number() || !bytes || !bytes.Value().is_number()) {
            Fail("the page did not note when it was ready");
            return false;
        }
        into.ms.push_back(at.Value().get<double>());
        into.bytes.push_back(bytes.Value().get<double>());
        (void)b.Navigate("about:blank");
        return true;
    };
    // The HTTP cache alone first: the service worker passed by.
    Loads cold, warm, worker;
    if (auto bypass = b.DevTools("Network.enable"); !bypass) return Fail(bypass.ErrorText());
    if (auto bypass = b.DevTools("Network.setBypassServiceWorker", {{"bypass", true}}); !bypass)
        return Fail(bypass.ErrorText());
    for (int i = 0; i < 2 * loads; ++i) {
        const bool empty = i % 2 == 0;
        if (empty) (void)b.DevTools("Network.clearBrowserCache");
        if (!load(empty ? cold : warm)) return 1;
    }
    (void)b.DevTools("Network.setBypassServiceWorker", {{"bypass", false}});
    if (auto opened = page.Open(false); !opened) return Fail(opened.ErrorText());
    if (auto kept =
            b.WaitFor("return navigator.serviceWorker.controller && caches.keys().then(k => k.length);",
                      json::array(), 30s, "the service worker to keep the build");
        !kept)
        return Fail(kept.ErrorText());
    (void)b.Navigate("about:blank");
    for (int i = 0; i < loads; ++i)
        if (!load(worker)) return 1;
    auto row = [](const char* name, const Loads& l) {
        std::printf(
            "  %-19s median %6.0f ms (fastest %.0f, slowest %.0f), median %7.0f bytes over the network\n",
            name, Median(l.ms), *std::min_element(l.ms.begin(), l.ms.end()),
            *std::max_element(l.ms.begin(), l.ms.end()), Median(l.bytes));
    };
    // A first visit over a phone's slow line: DevTools' throttling at
    // 1.6 Mbit/s down, 750 kbit/s up and 150 ms round trips, the cache
    // emptied and the service worker passed by.
    Loads slow;
    (void)b.DevTools("Network.setBypassServiceWorker", {{"bypass", true}});
    for (int i = 0; i < std::min(loads, 3); ++i) {
        (void)b.DevTools("Network.clearBrowserCache");
        if (auto throttled =
                b.DevTools("Network.emulateNetworkConditions", {{"offline", false},
                                                                {"latency", 150},
                                                                {"downloadThroughput", 1.6e6 / 8},
                                                                {"uploadThroughput", 750e3 / 8}});
            !throttled)
            return Fail(throttled.ErrorText());
        const bool loaded = load(slow);
        (void)b.DevTools(
            "Network.emulateNetworkConditions",
            {{"offline", false}, {"latency", 0}, {"downloadThroughput", -1}, {"uploadThroughput", -1}});
        if (!loaded) return 1;
    }
    (void)b.DevTools("Network.setBypassServiceWorker", {{"bypass", false}});

    std::printf("\nNavigation to an interactive main menu (window.fendryReady), %d loads each\n", loads);
    std::printf("  first load of a new browser profile: %.0f ms\n", cold.ms.front());
    row("empty cache:", cold);
    row("revalidated cache:", warm);
    row("service worker:", worker);
    row("1.6 Mbit/s, 150 ms:", slow);

    // The game table: a group of two, the packs, the first round's cards on the table.
    if (auto opened = page.Open(false); !opened) return Fail(opened.ErrorText());
    if (auto greeted = page.DismissGreetings(); !greeted) return Fail(greeted.ErrorText());
    auto roster = page.RosterNames();
    if (!roster) return Fail(roster.ErrorText());
    if (roster.Value().size() < 2)
        if (auto added = page.AddPlayers({"Ann", "Ben"}); !added) return Fail(added.ErrorText());
    if (auto started = page.StartGame(); !started) return Fail(started.ErrorText());
    if (auto closed = page.Touch("Canvas/NewRound/Panel/CloseButton", 20s); !closed)
        return Fail(closed.ErrorText());
    auto table = b.WaitFor(webtest::kFindScript +
                               "return scene && scene.objects.filter(o => /^Canvas\\/Table\\/Deck\\/[^/]+$/"
                               ".test(o.path) && o.hit).length;",
                           json::array(), 30s, "the deck on the table");
    if (!table) return Fail(table.ErrorText());
    std::vector<double> frames, idle;
    for (int i = 0; i < 10; ++i) {
        auto ms = b.Execute("return window.fendryDebug.frameMs(60);");
        auto rest = b.Execute("return window.fendryDebug.frameMs(60, true);");
        if (!ms || !ms.Value().is_number() || !rest || !rest.Value().is_number())
            return Fail("the page did not time its frames");
        frames.push_back(ms.Value().get<double>());
        idle.push_back(rest.Value().get<double>());
    }
    std::printf("\nA frame of the game table (%d deck cards on it), 10 runs of 60 frames\n",
                table.Value().get<int>());
    std::printf("  median %.2f ms per frame (fastest run %.2f, slowest %.2f)\n", Median(frames),
                *std::min_element(frames.begin(), frames.end()),
                *std::max_element(frames.begin(), frames.end()));
    std::printf("  at rest, as the engine runs it (nothing drawn again): median %.3f ms per frame\n",
                Median(idle));
    std::printf("\nLoad average at the end: %s\n", LoadAverage().c_str());
    return 0;
}
