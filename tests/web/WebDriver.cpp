// The WebDriver client; see WebDriver.h.
#include "web/WebDriver.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace webtest {

namespace {

// The folders are the outer loop, so an earlier folder wins over an earlier name: chromium-browser
// in the first folder is taken before chromium in the second. An unset PATH falls back to the two
// usual folders.
std::optional<std::filesystem::path> OnPath(const std::vector<std::string>& names) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        for (const std::string& name : names) {
            std::filesystem::path candidate = std::filesystem::path(folder) / name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
    }
    return std::nullopt;
}

// A file that cannot be opened reads as empty text, which Browser::Start relies on: it polls the
// driver's log before the child may have created it.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The write callback for curl, which may call it several times for one answer, so it appends.
// Returning a count other than the one handed over would make curl abort the transfer.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Each character adds six bits to the buffer, and a byte is taken from the top as soon as eight
// are waiting. For "TW", 19 and 22 make 19 * 64 + 22 = 1238 in twelve bits; shifted right by 4
// that is 77, the letter M, and four bits stay for the next round. Bits left over at the end are
// dropped, as for "TQ==", which gives one byte.
std::string DecodeBase64(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        int v = value(c);
        if (v < 0) continue;  // padding and line breaks
        // Bits already written out stay above the waiting ones; the mask below cuts them off, and
        // unsigned overflow merely pushes the oldest out.
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xff);
        }
    }
    return out;
}

// The characters of a UTF-8 text, one string each (a key action types one).
std::vector<std::string> Characters(const std::string& utf8) {
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone tells the length, so the text must be valid UTF-8: 0xC3, which
        // begins an é, is below 0xe0 and takes two bytes. At the end of the text substr cuts the
        // length to what is there.
        std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        characters.push_back(utf8.substr(i, length));
        i += length;
    }
    return characters;
}

// JavaScript's idea of true, applied to JSON, so that WaitFor judges a value here as its script
// did in the page: null, false, 0 and "" are false, while an empty array or object is true.
bool Truthy(const nlohmann::json& value) {
    if (value.is_null()) return false;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    if (value.is_string()) return !value.get<std::string>().empty();
    return true;
}

}  // namespace

engine::Result<BrowserTools> FindBrowserTools() {
    auto chromium = OnPath({"chromium", "chromium-browser"});
    if (!chromium) return engine::Error{"no chromium on the PATH (the Debian package chromium)"};
    auto driver = OnPath({"chromedriver"});
    if (!driver) return engine::Error{"no chromedriver on the PATH (the Debian package chromium-driver)"};
    return BrowserTools{*chromium, *driver};
}

engine::Result<std::unique_ptr<Browser>> Browser::Start(const BrowserTools& tools, PhoneEmulation phone,
                                                        const std::vector<std::string>& extraArguments,
                                                        const std::filesystem::path& trustedHome) {
    // From here on an early return destroys the browser, and its destructor closes the session and
    // stops the driver as far as each was started.
    std::unique_ptr<Browser> browser(new Browser());
    const std::filesystem::path log = browser->profile.Path() / "chromedriver.log";
    // Chromium, started by the driver, reads its NSS database from HOME; the
    // environment is made before the fork, so the child only calls exec.
    std::vector<std::string> environment;
    // The old HOME has to go before the new one is appended: with two entries of one name, a
    // lookup commonly finds the first. Without a trusted home the environment is copied as it is.
    for (char** entry = environ; *entry; ++entry) {
        if (trustedHome.empty() || std::strncmp(*entry, "HOME=", 5) != 0) environment.emplace_back(*entry);
    }
    if (!trustedHome.empty()) environment.push_back("HOME=" + trustedHome.string());
    std::vector<char*> envp;
    // These pointers reach into the strings of `environment`, which must not grow or change
    // between here and the exec.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string driver = tools.chromedriver.string();
    char portArgument[] = "--port=0";
    char* const argv[] = {const_cast<char*>(driver.c_str()), portArgument, nullptr};
    pid_t pid = ::fork();
    if (pid < 0) return engine::Error{"cannot start chromedriver: fork failed"};
    if (pid == 0) {
        // The child writes both its outputs to the log, since that is where the parent looks for
        // the port and takes the text of its error messages from.
        int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        // Port 0: the driver takes a free port and names it in its log.
        ::execve(driver.c_str(), argv, envp.data());
        ::_exit(127);
    }
    // Set before anything else can fail, so that the destructor knows which process to stop.
    browser->driverPid = pid;

    const std::string started = "started successfully on port ";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (browser->driverUrl.empty()) {
        std::string text = ReadFile(log);
        if (std::size_t at = text.find(started); at != std::string::npos) {
            // atoi stops at the first character that is no digit, so "port 41235." gives 41235. If
            // the log ends right after the phrase it gives 0, and the next look tries again.
            int port = std::atoi(text.c_str() + at + started.size());
            if (port > 0) browser->driverUrl = "http://127.0.0.1:" + std::to_string(port);
        }
        if (!browser->driverUrl.empty()) break;
        int status = 0;
        // With WNOHANG the call answers 0 while the driver runs. Once it answers the pid the child
        // is reaped and its number may be given to another process, so driverPid is cleared to
        // keep the destructor from signalling it.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            browser->driverPid = -1;
            return engine::Error{"chromedriver exited at start: " + text};
        }
        if (std::chrono::steady_clock::now() > deadline)
            return engine::Error{"chromedriver named no port within 30 s: " + text};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // The user data lives in this object's own profile folder, so browsers started side by side
    // share no cache, storage or service worker. SwiftShader draws WebGL in software where there
    // is no GPU, and the shared memory switch avoids a /dev/shm that is too small, as in many
    // containers.
    nlohmann::json args = nlohmann::json::array({
        "--headless=new",
        "--no-sandbox",  // the test may run as root
        "--disable-dev-shm-usage",
        "--no-first-run",
        "--no-default-browser-check",
        "--enable-unsafe-swiftshader",
        "--lang=en-US",
        "--user-data-dir=" + (browser->profile.Path() / "profile").string(),
    });
    for (const std::string& argument : extraArguments) args.push_back(argument);
    // With a trusted home insecure certificates are refused, so the page loads over HTTPS only if
    // the certificate verifies against what Chromium trusts, the NSS database of that home
    // included.
    nlohmann::json capabilities{{"browserName", "chrome"},
                                // The test server's certificate is its own, unless trusted.
                                {"acceptInsecureCerts", trustedHome.empty()},
                                {"goog:chromeOptions",
                                 {{"binary", tools.chromium.string()},
                                  {"args", args},
                                  {"prefs", {{"intl.accept_languages", "en-US"}}},
                                  {"mobileEmulation",
                                   {{"deviceMetrics",
                                     {{"width", phone.width},
                                      {"height", phone.height},
                                      {"pixelRatio", phone.pixelRatio},
                                      {"touch", true},
                                      {"mobile", true}}}}}}}};
    auto created = browser->Command("POST", "/session", {{"capabilities", {{"alwaysMatch", capabilities}}}});
    if (!created) return engine::Error{"cannot open a browser session: " + created.ErrorText()};
    // Command has already unwrapped the answer's "value", so the id is at the top level here. The
    // methods below build their paths from it, and an empty one would address no session.
    browser->session = created.Value().value("sessionId", "");
    if (browser->session.empty())
        return engine::Error{"the browser session has no id: " + created.Value().dump()};
    return browser;
}

Browser::~Browser() {
    // The session is closed while the driver still runs, because it is the driver that shuts
    // Chromium down. An error is ignored: a destructor has nobody to report it to.
    if (!session.empty()) (void)Command("DELETE", "/session/" + session);
    if (driverPid > 0) {
        ::kill(driverPid, SIGTERM);
        int status = 0;
        // Up to 500 looks 10 ms apart give the driver about five seconds to end by itself after
        // SIGTERM.
        for (int i = 0; i < 500 && ::waitpid(driverPid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // If the loop above has already reaped the driver, this call answers -1 rather than 0, so
        // SIGKILL goes only to a child that is still running.
        if (::waitpid(driverPid, &status, WNOHANG) == 0) {
            ::kill(driverPid, SIGKILL);
            ::waitpid(driverPid, &status, 0);
        }
    }
}

engine::Result<nlohmann::json> Browser::Command(const std::string& method, const std::string& path,
                                                const nlohmann::json& body) {
    // One request on a handle of its own, so no connection or option carries over to the next.
    // Failures come back as errors at three levels: the transfer itself, an answer that is not
    // JSON, and a status other than 200.
    CURL* curl = curl_easy_init();
    std::string url = driverUrl + path;
    std::string answer;
    std::string payload = body.is_null() ? std::string() : body.dump();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    // The limit covers the whole transfer and must stay above the longest wait a script is given
    // in one command, which is 60 s in WaitFor. NOSIGNAL keeps curl from using signals for
    // time-outs, which would disturb a program with several threads.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (method == "POST") {
        // curl keeps the pointer and does not copy the text, so `payload` has to live until the
        // transfer is done. The size is passed along so that curl need not look for the end of the
        // text; an empty payload still sends a POST with an empty body.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
    }
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) return engine::Error{method + " " + path + ": " + curl_easy_strerror(code)};
    // Parsing without exceptions: text that is not JSON gives a discarded value, and the error
    // quotes its first 300 characters.
    nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
    if (parsed.is_discarded())
        return engine::Error{method + " " + path + ": not JSON: " + answer.substr(0, 300)};
    // WebDriver wraps its answers in an object with the member "value". For an error that is an
    // object with "error" and "message", joined below into one line.
    const nlohmann::json value = parsed.value("value", nlohmann::json());
    if (status != 200) {
        std::string message =
            value.is_object() ? value.value("error", "") + ": " + value.value("message", "") : parsed.dump();
        return engine::Error{method + " " + path + " answered " + std::to_string(status) + ": " +
                             message.substr(0, 600)};
    }
    return value;
}

engine::Result<void> Browser::Navigate(const std::string& url) {
    auto done = Command("POST", "/session/" + session + "/url", {{"url", url}});
    if (!done) return engine::Error{done.ErrorText()};
    return {};
}

engine::Result<void> Browser::Reload() {
    // WebDriver wants a JSON object as the body of a POST even where there is nothing to say,
    // hence the empty one.
    auto done = Command("POST", "/session/" + session + "/refresh", nlohmann::json::object());
    if (!done) return engine::Error{done.ErrorText()};
    return {};
}

engine::Result<nlohmann::json> Browser::Execute(const std::string& body, const nlohmann::json& arguments) {
    return Command("POST", "/session/" + session + "/execute/sync", {{"script", body}, {"args", arguments}});
}

engine::Result<nlohmann::json> Browser::Evaluate(const std::string& body, const nlohmann::json& arguments) {
    // The arguments are written into the source as a JSON array, which is also a JavaScript
    // literal: for ["Canvas", 5] the body sees "Canvas" as arguments[0] and 5 as arguments[1]. The
    // line breaks around the body keep a // comment on its last line from swallowing the closing
    // brace.
    const std::string expression = "(function() {\n" + body + "\n}).apply(null, " + arguments.dump() + ")";
    // awaitPromise makes the command last until an async script such as WaitFor's has settled;
    // returnByValue brings the result itself as JSON instead of a handle to an object in the page.
    auto evaluated = DevTools("Runtime.evaluate",
                              {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}});
    if (!evaluated) return engine::Error{evaluated.ErrorText()};
    const nlohmann::json& answer = evaluated.Value();
    // A script that throws does not fail the command; the exception comes inside a successful
    // answer. An Error object has a description, usually with its stack; for a thrown plain value
    // the general text is used.
    if (answer.contains("exceptionDetails")) {
        const nlohmann::json& details = answer["exceptionDetails"];
        const std::string text = details.contains("exception")
                                     ? details["exception"].value("description", details.value("text", ""))
                                     : details.value("text", "");
        return engine::Error{"the script failed: " + text.substr(0, 600)};
    }
    // A script that returns undefined has no "value" in its result, and that is answered as null.
    const nlohmann::json result = answer.value("result", nlohmann::json::object());
    return result.value("value", nlohmann::json());
}

engine::Result<void> Browser::Actions(const nlohmann::json& actions) {
    auto done = Command("POST", "/session/" + session + "/actions", {{"actions", actions}});
    // Every action lifts what it pressed; only one cut short can leave
    // something pressed for the next command. (A release costs a command,
    // which the renderer answers only between the game's frames.)
    if (!done) {
        (void)Command("DELETE", "/session/" + session + "/actions");
        return engine::Error{done.ErrorText()};
    }
    return {};
}

engine::Result<void> Browser::Tap(double x, double y) {
    // The browser's own touch events, as the driver's touch actions send
    // them, in two commands where the actions take several round trips
    // through the driver, each waiting for the page between frames.
    auto down =
        DevTools("Input.dispatchTouchEvent",
                 {{"type", "touchStart"}, {"touchPoints", nlohmann::json::array({{{"x", x}, {"y", y}}})}});
    if (!down) return engine::Error{"touch down: " + down.ErrorText()};
    // The finger rests for 60 ms, between three and four frames at 60 Hz, so a page that reads its
    // input once a frame can see it down before it lifts.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // The protocol lists the touches that remain, so the end of the last one carries an empty
    // array.
    auto up = DevTools("Input.dispatchTouchEvent",
                       {{"type", "touchEnd"}, {"touchPoints", nlohmann::json::array()}});
    if (!up) return engine::Error{"touch up: " + up.ErrorText()};
    return {};
}

engine::Result<void> Browser::Swipe(double fromX, double fromY, double toX, double toY) {
    nlohmann::json steps = nlohmann::json::array();
    steps.push_back(
        {{"type", "pointerMove"}, {"duration", 0}, {"origin", "viewport"}, {"x", fromX}, {"y", fromY}});
    steps.push_back({{"type", "pointerDown"}, {"button", 0}});
    // Eight moves of 30 ms make a drag of 240 ms that the page can follow, not a jump. From x =
    // 300 to x = 100 they stop at 275, 250 and so on; the last has f = 1 and ends exactly on the
    // target.
    for (int i = 1; i <= 8; ++i) {
        const double f = i / 8.0;
        steps.push_back({{"type", "pointerMove"},
                         {"duration", 30},
                         {"origin", "viewport"},
                         {"x", fromX + (toX - fromX) * f},
                         {"y", fromY + (toY - fromY) * f}});
    }
    steps.push_back({{"type", "pointerUp"}, {"button", 0}});
    nlohmann::json finger{{"type", "pointer"},
                          {"id", "finger"},
                          {"parameters", {{"pointerType", "touch"}}},
                          {"actions", steps}};
    return Actions(nlohmann::json::array({finger}));
}

engine::Result<void> Browser::Type(const std::string& utf8) {
    nlohmann::json keys = nlohmann::json::array();
    // A WebDriver key action takes one character as its value, so the text is split by characters,
    // not bytes. Each key is released before the next goes down, which lets a doubled letter count
    // as two presses.
    for (const std::string& character : Characters(utf8)) {
        keys.push_back({{"type", "keyDown"}, {"value", character}});
        keys.push_back({{"type", "keyUp"}, {"value", character}});
    }
    return Actions(nlohmann::json::array({{{"type", "key"}, {"id", "keyboard"}, {"actions", keys}}}));
}

engine::Result<nlohmann::json> Browser::DevTools(const std::string& command,
                                                 const nlohmann::json& parameters) {
    return Command("POST", "/session/" + session + "/goog/cdp/execute",
                   {{"cmd", command}, {"params", parameters}});
}

engine::Result<std::string> Browser::NewTab() {
    // Opening a tab does not move the session to it: commands go on acting on the current tab
    // until SwitchTab is called with the handle answered here.
    auto made = Command("POST", "/session/" + session + "/window/new", {{"type", "tab"}});
    if (!made) return engine::Error{made.ErrorText()};
    const std::string handle = made.Value().value("handle", "");
    if (handle.empty()) return engine::Error{"the new tab has no handle: " + made.Value().dump()};
    return handle;
}

engine::Result<std::string> Browser::CurrentTab() {
    auto handle = Command("GET", "/session/" + session + "/window");
    if (!handle) return engine::Error{handle.ErrorText()};
    if (!handle.Value().is_string()) return engine::Error{"the tab's handle is no text"};
    return handle.Value().get<std::string>();
}

engine::Result<void> Browser::SwitchTab(const std::string& handle) {
    auto done = Command("POST", "/session/" + session + "/window", {{"handle", handle}});
    if (!done) return engine::Error{done.ErrorText()};
    return {};
}

engine::Result<void> Browser::CloseTab() {
    // This closes the session's current tab and selects no other, so SwitchTab has to follow
    // before the next command that needs a page.
    auto done = Command("DELETE", "/session/" + session + "/window");
    if (!done) return engine::Error{done.ErrorText()};
    return {};
}

engine::Result<std::string> Browser::Screenshot() {
    auto shot = Command("GET", "/session/" + session + "/screenshot");
    if (!shot) return engine::Error{shot.ErrorText()};
    if (!shot.Value().is_string()) return engine::Error{"the screenshot is no text"};
    // The driver sends the PNG as base64 text; the answer holds the raw bytes, zeros among them,
    // ready to be written to a file in binary mode.
    return DecodeBase64(shot.Value().get<std::string>());
}

engine::Result<nlohmann::json> Browser::WaitFor(const std::string& body, const nlohmann::json& arguments,
                                                std::chrono::milliseconds timeout, const std::string& what) {
    // The condition is checked in the page, once a frame (or every 50 ms
    // where frames are throttled), and the answer comes back in one command:
    // no round trip per look. The body runs as a function of its own, so
    // `arguments` and `return` mean there what they mean in Execute; an
    // exception is a look that saw nothing yet. A command that fails (the
    // page unloading under the wait, a page not there yet) is retried until
    // the deadline.
    const std::string script =
        "const check = function() {\n" + body +
        "\n};"
        "const [args, timeout] = arguments; const end = performance.now() + timeout;"
        "const frame = () => new Promise(go => { const t = setTimeout(go, 50);"
        "  requestAnimationFrame(() => { clearTimeout(t); go(); }); });"
        "return (async () => { let last = null;"
        "  for (;;) {"
        "    try { const value = await check.apply(null, args); if (value) return {done: true, value};"
        "          last = value === undefined ? null : value; }"
        "    catch (e) { last = String(e); }"
        "    if (performance.now() > end) return {done: false, last};"
        "    await frame();"
        "  } })();";
    // One deadline spans all the commands of the wait, so retries do not extend it. A wait of 150
    // s on a condition that stays false runs as commands of about 60, 60 and 30 s.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string last;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // At most a minute a command, well inside the client's own time-out.
        const long long wait = std::clamp<long long>(left.count(), 0, 60'000);
        // The caller's arguments stay an array of their own inside the outer one, as the script
        // unpacks it: ["x"] with a minute left is sent as [["x"], 60000]. A time of 0 still gets
        // one look, because the script checks before it compares the clock.
        auto answer = Evaluate(script, nlohmann::json::array({arguments, wait}));
        if (answer && answer.Value().value("done", false)) {
            const nlohmann::json value = answer.Value().value("value", nlohmann::json());
            if (Truthy(value)) return value;
        }
        // Kept for the error message alone: the last false value the page saw or the exception it
        // threw, or else why the command failed.
        if (answer)
            last = answer.Value().value("last", nlohmann::json()).dump();
        else
            last = answer.ErrorText();
        if (std::chrono::steady_clock::now() > deadline)
            return engine::Error{"waited " + std::to_string(timeout.count() / 1000) + " s for " + what +
                                 "; last seen: " + last.substr(0, 400)};
        // Only a failed command needs a pause here, since it may fail at once and would otherwise
        // be repeated without rest; one that was answered has done its waiting in the page.
        if (!answer) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace webtest
