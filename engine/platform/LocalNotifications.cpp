/*
 * Keeps notification requests in a JSON file and shows each one when it falls due, if permission
 * was granted. Requests are saved as they arrive, while their answers wait in a queue until Pump
 * is called, so callbacks run from there and not inside the request. Pump then passes due entries
 * to a shower, which is libnotify on the desktop and BrowserShower in a browser build. Nothing
 * here runs on a timer, so Pump must be called regularly. The recording variant logs its calls and
 * answers through the same kind of queue.
 */
#include "engine/platform/LocalNotifications.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/File.h"
#include "base/JsonDepth.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/browser/BrowserShower.h"
#endif

namespace engine {

void RecordingNotifications::RequestAuthorization(Granted answer) {
    calls.push_back({Call::Kind::Authorization, 0, "", "", 0});
    // grant is read when Pump runs, not now, so a test can still change it after the request. The
    // closure holds this, so the object must outlive its queue.
    answers.push_back([this, answer = std::move(answer)] { answer(grant); });
}

void RecordingNotifications::Add(int id, std::string title, std::string body, std::int64_t seconds,
                                 Added done) {
    calls.push_back({Call::Kind::Add, id, title, body, seconds});
    answers.push_back([this, done = std::move(done)] {
        if (done) done(addSucceeds, addSucceeds ? std::string() : addError);
    });
}

void RecordingNotifications::Pump() {
    // The queue is moved out first. An answer may make a new request, which would otherwise grow
    // the vector during the loop; it waits for the next Pump instead.
    auto now = std::move(answers);
    answers.clear();
    for (auto& answer : now) answer();
}

namespace {

#ifdef __EMSCRIPTEN__
using Shower = BrowserShower;
#else
// The few entry points of libnotify and GObject, found at run time.
class DesktopShower {
public:
    // Each failed step records a reason and leaves init null, which turns Show into a log line.
    // Construction itself does not fail, so the program runs on without a notification service.
    DesktopShower(const std::string& appName, Log& log) : log(log) {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        // Either a non-empty bus address or a socket at "bus" in the runtime folder is enough.
        const bool hasBus =
            (bus && *bus) || (runtime && std::filesystem::exists(std::string(runtime) + "/bus", ec));
        if (!hasBus) {
            reason = "no session bus";
            return;
        }
        notify = dlopen("libnotify.so.4", RTLD_NOW | RTLD_LOCAL);
        gobject = dlopen("libgobject-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!notify || !gobject) {
            reason = "libnotify is not installed";
            return;
        }
        init = reinterpret_cast<InitFn>(dlsym(notify, "notify_init"));
        create = reinterpret_cast<NewFn>(dlsym(notify, "notify_notification_new"));
        show = reinterpret_cast<ShowFn>(dlsym(notify, "notify_notification_show"));
        close = reinterpret_cast<ShowFn>(dlsym(notify, "notify_notification_close"));
        unref = reinterpret_cast<UnrefFn>(dlsym(gobject, "g_object_unref"));
        if (!init || !create || !show || !close || !unref || !init(appName.c_str())) {
            reason = "libnotify did not start";
            // init doubles as the mark that the library is usable. Clearing it covers a missing
            // entry point as well as a failed start, so Show has one thing to test.
            init = nullptr;
        }
    }
    ~DesktopShower() {
        // The references go before dlclose, because unref is code inside the library being
        // unloaded. The notifications are released but not closed on the desktop.
        for (auto& [id, shown] : delivered) {
            if (unref) unref(shown);
        }
        if (notify) dlclose(notify);
        if (gobject) dlclose(gobject);
    }
    DesktopShower(const DesktopShower&) = delete;
    DesktopShower& operator=(const DesktopShower&) = delete;

    void Show(int id, const std::string& title, const std::string& body) {
        if (!init) {
            log.Write("Notification " + std::to_string(id) + " not shown: " + reason);
            return;
        }
        // An id has at most one notification. The earlier one is closed and released here, or
        // storing the new pointer would lose the only reference to it.
        Close(id);
        void* shown = create(title.c_str(), body.c_str(), nullptr);
        if (!shown || !show(shown, nullptr)) {
            log.Write("Notification " + std::to_string(id) + " not shown: the desktop refused it");
            // A notification that was created but not shown never enters delivered, so its
            // reference must be dropped here.
            if (shown) unref(shown);
            return;
        }
        delivered[id] = shown;
    }
    void Allowed() {}  // the desktop asks nothing more
    // An unknown id is ignored. Entries exist only after a successful Show, so close and unref are
    // known to be loaded when they are called here.
    void Close(int id) {
        auto it = delivered.find(id);
        if (it == delivered.end()) return;
        close(it->second, nullptr);
        unref(it->second);
        delivered.erase(it);
    }

private:
    using InitFn = int (*)(const char*);
    using NewFn = void* (*)(const char*, const char*, const char*);
    using ShowFn = int (*)(void*, void**);
    using UnrefFn = void (*)(void*);

    Log& log;
    std::string reason;
    void* notify = nullptr;
    void* gobject = nullptr;
    InitFn init = nullptr;
    NewFn create = nullptr;
    ShowFn show = nullptr;
    ShowFn close = nullptr;
    UnrefFn unref = nullptr;
    // Holds one owned reference for each notification shown, by request id, until Close or the
    // destructor releases it.
    std::map<int, void*> delivered;
};
using Shower = DesktopShower;
#endif

class DesktopNotifications final : public LocalNotifications {
public:
    // The shower takes its name from this->setup because the parameter of the same name has
    // already been moved from. This relies on setup and log being declared before shower.
    DesktopNotifications(DesktopNotificationsSetup setup, Log& log)
        : setup(std::move(setup)), log(log), shower(this->setup.appName, log) {
        if (!this->setup.clock) this->setup.clock = [] { return std::chrono::system_clock::now(); };
        Load();
        // Fell due while the app was closed: a closed program shows nothing late.
        const std::int64_t now = Now();
        // An entry due exactly now is dropped too: at time 1000, due 1000 goes and due 1001 stays.
        std::erase_if(pending, [now](const auto& entry) { return entry.second.due <= now; });
        Save();
    }

    void RequestAuthorization(Granted answer) override {
        // A decision, whether made in this run or loaded from the file, is final here: setup.ask
        // is not called again.
        if (permission) {
            answers.push_back([answer = std::move(answer), granted = *permission] { answer(granted); });
            return;
        }
        if (!setup.ask) {
            // With no way to ask, the answer is no but permission stays unset, so nothing is
            // recorded as the user's choice.
            answers.push_back([answer = std::move(answer)] { answer(false); });
            return;
        }
        // The question may be answered later, and the closure uses this, so the object must still
        // exist then. The caller's answer goes through the queue even if ask replies at once.
        setup.ask([this, answer = std::move(answer)](bool granted) {
            // Right on the tap on Allow: a browser puts its own question only
            // while a tap of the player's is recent.
            if (granted) shower.Allowed();
            permission = granted;
            Save();
            answers.push_back([answer, granted] { answer(granted); });
        });
    }

    void Add(int id, std::string title, std::string body, std::int64_t seconds, Added done) override {
        if (seconds < 0) {
            answers.push_back([done = std::move(done)] {
                if (done) done(false, "a notification cannot fall due in the past");
            });
            return;
        }
        // A request with an id already pending replaces it. At time 1000 a delay of 60 gives due
        // 1060, and the absolute time keeps its meaning across a restart. Permission is not looked
        // at until the request falls due.
        pending[id] = {std::move(title), std::move(body), Now() + seconds};
        // If the save fails, done hears of it, but the request stays in memory and can still be
        // shown during this run.
        const bool saved = Save();
        answers.push_back([done = std::move(done), saved, file = setup.file] {
            if (done) done(saved, saved ? std::string() : "cannot write " + file.string());
        });
    }

    void RemoveDelivered(int id) override { shower.Close(id); }
    void RemovePending(int id) override {
        if (pending.erase(id)) Save();
    }

    void Pump() override {
        auto now = std::move(answers);
        answers.clear();
        // Answers run before the due check, so a request added by one of them with a delay of 0 is
        // handled in this same call.
        for (auto& answer : now) answer();
        if (pending.empty()) return;
        // The clock is read once, so each entry in the pass is measured against the same moment.
        const std::int64_t time = Now();
        bool changed = false;
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->second.due > time) {
                ++it;
                continue;
            }
            // Refused permission: due requests go without being shown.
            if (permission.value_or(false)) shower.Show(it->first, it->second.title, it->second.body);
            // Erasing gives the next iterator, as the old one is no longer valid. The entry goes
            // even if the shower could not display it, so it is not retried.
            it = pending.erase(it);
            changed = true;
        }
        // One save after the loop covers every entry removed, and a pass with nothing due writes
        // no file.
        if (changed) Save();
    }

private:
    struct Pending {
        std::string title;
        std::string body;
        std::int64_t due = 0;  // seconds since 1970
    };

    std::int64_t Now() const {
        return std::chrono::duration_cast<std::chrono::seconds>(setup.clock().time_since_epoch()).count();
    }

    void Load() {
        const auto text = base::ReadWholeFile(setup.file);
        // No readable text means starting empty with permission undecided, as on a first run.
        if (!text) return;
        nlohmann::json json;
        // Text nested too deeply is not parsed, so json stays null and takes the unreadable path
        // below. Passing false makes a syntax error give a discarded value instead of an
        // exception.
        if (base::JsonNestsAtMost(*text)) json = nlohmann::json::parse(*text, nullptr, false);
        if (json.is_discarded() || !json.is_object()) {
            // Moved away before the constructor's Save, which would otherwise overwrite the user's
            // old requests.
            auto aside = KeepFileAside(setup.file);
            log.Write("Notifications: " + setup.file.string() + " is not readable; " +
                      (aside ? "kept as " + aside.Value().string() : aside.ErrorText()) +
                      "; starting afresh");
            return;
        }
        if (json.contains("permission") && json["permission"].is_boolean())
            permission = json["permission"].get<bool>();
        if (json.contains("pending") && json["pending"].is_array()) {
            for (const auto& entry : json["pending"]) {
                // An entry needs a whole-number id and due time. One without them is skipped and
                // the rest are still loaded.
                if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_number_integer() ||
                    !entry.contains("due") || !entry["due"].is_number_integer())
                    continue;
                pending[entry["id"].get<int>()] = {TextOr(entry, "title"), TextOr(entry, "body"),
                                                   entry["due"].get<std::int64_t>()};
            }
        }
    }

    // A member that is there but not a text (a number, null) reads as empty:
    // json::value would throw for it.
    static std::string TextOr(const nlohmann::json& entry, const char* name) {
        auto it = entry.find(name);
        return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
    }

    bool Save() {
        nlohmann::json json = nlohmann::json::object();
        // Left out while undecided, so Load can tell a refusal from a question not yet asked.
        if (permission) json["permission"] = *permission;
        json["pending"] = nlohmann::json::array();
        for (const auto& [id, entry] : pending) {
            json["pending"].push_back(
                {{"id", id}, {"title", entry.title}, {"body", entry.body}, {"due", entry.due}});
        }
        // The whole state is written each time, and the atomic replacement keeps the previous file
        // if writing fails. Invalid UTF-8 in a title or body is replaced, as dump would otherwise
        // throw.
        auto written = WriteFileAtomically(
            setup.file, json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
        if (!written) {
            log.Write("Notifications: " + written.ErrorText());
            return false;
        }
        return true;
    }

    DesktopNotificationsSetup setup;
    Log& log;
    Shower shower;
    // Empty until the user has answered; Pump treats empty like a refusal and drops due requests
    // unshown.
    std::optional<bool> permission;
    std::map<int, Pending> pending;
    std::vector<std::function<void()>> answers;
};

}  // namespace

std::unique_ptr<LocalNotifications> MakeDesktopNotifications(DesktopNotificationsSetup setup, Log& log) {
    return std::make_unique<DesktopNotifications>(std::move(setup), log);
}

}  // namespace engine
