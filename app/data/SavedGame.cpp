// The kept game as one JSON object; its card lists in the stored records'
// own form (JsonHelper), so a card reads back exactly as it was dealt.
#include "app/data/SavedGame.h"

#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>

#include "app/data/JsonHelper.h"
#include "base/JsonDepth.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"

namespace {

using Json = nlohmann::json;

// The records go through JsonHelper's text and back, so their member names and rules stay in that
// one place. ToJson gives the wrapped form, and only its inner list is kept: an empty vector
// becomes {"array":[]} and then [].
template <typename T>
Json ListOf(const std::vector<T>& records) {
    return Json::parse(JsonHelper::ToJson(records))["array"];
}

// An absent member leaves out as it was and counts as read, but a null one fails, since
// getJsonArray accepts nothing but an array. One bad element fails the whole list, while a record
// with ill-formed text is just left out.
template <typename T>
bool ReadList(const Json& object, const char* member, std::vector<T>& out) {
    if (!object.contains(member)) return true;
    // The strings came through the parser, which refuses invalid UTF-8, so this strict dump() has
    // none to throw on.
    auto read = JsonHelper::getJsonArray<T>(object[member].dump());
    if (!read) return false;
    out = std::move(read.Value());
    return true;
}

// Every member is checked before it is read: a torn or hand-edited file
// must not throw out of a frame.
template <typename T>
bool Read(const Json& object, const char* member, T& out) {
    // A file written before a member existed still loads, with the default SavedGame gives it.
    if (!object.contains(member)) return true;
    const Json& value = object[member];
    if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) return false;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) return false;
    } else if constexpr (std::is_same_v<T, int>) {
        if (!value.is_number_integer()) return false;
    } else {
        // Lists and arrays of numbers or booleans.
        if (!value.is_array()) return false;
        for (const Json& element : value) {
            if (!element.is_number_integer() && !element.is_boolean()) return false;
        }
        // Holds for std::array but not for std::vector, so only roundList has its length checked:
        // it needs exactly 6 elements. With 5 the conversion below would throw, and with 7 the
        // last would be dropped silently.
        if constexpr (requires { std::tuple_size<T>::value; }) {
            if (value.size() != out.size()) return false;
        }
    }
    out = value.get<T>();
    return true;
}

}  // namespace

namespace saved_game {

void Save(engine::DataFolder& files, engine::Log& log, const SavedGame& game) {
    // The braces make an object only because every entry is a pair that starts with a string; one
    // entry of another shape would turn the whole value into an array.
    Json object = {
        {"day", game.day},
        {"round", game.round},
        {"roundList", game.roundList},
        {"progress", game.progress},
        {"nextQuestion", game.nextQuestion},
        {"deck", ListOf(game.deck)},
        {"custom", ListOf(game.custom)},
        {"shown", game.shown},
        {"dealtOffline", game.dealtOffline},
        {"packs", game.packs},
        {"names", game.names},
        {"points", game.points},
        {"dashboardOpen", game.dashboardOpen},
        {"marks", game.marks},
        {"statement", game.statement},
        {"cardsClosed", game.cardsClosed},
        {"undoMarks", game.undoMarks},
        {"ended", game.ended},
    };
    // Left out when unset, because Load takes a missing member as no setting but refuses a null.
    if (game.adult) object["adult"] = *game.adult;
    const std::string text = object.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (auto written = files.WriteText(SavedGame::kFileName, text); !written)
        log.Write("SavedGame: " + written.ErrorText());
}

std::optional<SavedGame> Load(engine::DataFolder& files, engine::Log& log) {
    if (!files.Exists(SavedGame::kFileName)) return std::nullopt;
    auto text = files.ReadText(SavedGame::kFileName);
    // A failed read leaves the file in place, unlike bad content, which is moved aside below.
    if (!text) {
        log.Write("SavedGame: " + text.ErrorText());
        return std::nullopt;
    }
    SavedGame game;
    // Checked before parsing, because ReadList dumps parsed values again and that recurses once
    // per level.
    bool ok = base::JsonNestsAtMost(text.Value());
    Json object;
    if (ok) {
        // Without exceptions a syntax error gives a discarded value, which is no object, so one
        // test covers both bad JSON and a bare list or number.
        object = Json::parse(text.Value(), nullptr, false);
        ok = object.is_object();
    }
    if (ok) {
        std::vector<std::string> names;
        ok = Read(object, "day", game.day) && Read(object, "round", game.round) &&
             Read(object, "roundList", game.roundList) && Read(object, "progress", game.progress) &&
             Read(object, "nextQuestion", game.nextQuestion) && ReadList(object, "deck", game.deck) &&
             ReadList(object, "custom", game.custom) && Read(object, "shown", game.shown) &&
             Read(object, "dealtOffline", game.dealtOffline) && Read(object, "packs", game.packs) &&
             Read(object, "points", game.points) && Read(object, "dashboardOpen", game.dashboardOpen) &&
             Read(object, "marks", game.marks) && Read(object, "statement", game.statement) &&
             Read(object, "cardsClosed", game.cardsClosed) && Read(object, "undoMarks", game.undoMarks) &&
             Read(object, "ended", game.ended);
        if (ok && object.contains("adult")) {
            ok = object["adult"].is_boolean();
            if (ok) game.adult = object["adult"].get<bool>();
        }
        // Read takes only numbers and booleans inside lists, so the names are read here. After a
        // non-string entry ok stays false and the rest are skipped.
        if (ok && object.contains("names")) {
            ok = object["names"].is_array();
            for (const Json& name : ok ? object["names"] : Json::array()) {
                if (!name.is_string()) ok = false;
                if (ok) game.names.push_back(name.get<std::string>());
            }
        }
        // A round out of the game's five, or a roster and its points that do
        // not pair up, cannot be played on.
        ok = ok && game.round >= 1 && game.round <= 5 && game.progress >= 1 && game.cardsClosed >= 0 &&
             game.points.size() == game.names.size() &&
             (game.marks.empty() || game.marks.size() == game.names.size()) &&
             (game.undoMarks.empty() || game.undoMarks.size() == game.names.size()) &&
             (!game.ended || game.dashboardOpen) && !game.packs.empty();
    }
    // Defaults face the checks above too: {} parses, but its packs stay empty, so it is refused,
    // as are three names with two points.
    if (!ok) {
        log.Write("SavedGame: the kept game cannot be read; it is kept aside");
        (void)files.KeepAside(SavedGame::kFileName);
        return std::nullopt;
    }
    // The day and the roster are not checked here; that is left to Resumable.
    return game;
}

void Clear(engine::DataFolder& files, engine::Log& log) {
    if (!files.Exists(SavedGame::kFileName)) return;
    if (auto removed = files.Remove(SavedGame::kFileName); !removed)
        log.Write("SavedGame: " + removed.ErrorText());
}

// Names must match in order as well, since points and marks belong to players by position: a game
// saved by Ann, Bob is not resumable by Bob, Ann, or Bob would get Ann's points. The day is
// compared as text, so today must have TodayKey's form.
bool Resumable(const SavedGame& game, std::string_view today, const std::vector<std::string>& roster) {
    return game.day == today && game.names == roster;
}

}  // namespace saved_game
