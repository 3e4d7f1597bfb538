// JSON forms of the shared records. Parsing never throws out of here: the
// parser runs without exceptions and every member's type is checked before
// it is read.
#include "app/data/JsonHelper.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/JsonDepth.h"
#include "base/Text.h"

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A failed member read; the message names the member and what was found.
struct ReadError {
    std::string message;
};

// A short picture of a bad value for an error message. Arrays and objects
// are described, never written out: a value may be a whole answer, and
// printing one recurses once per level of nesting.
std::string Shown(const Json& value) {
    if (value.is_array()) return "an array of " + std::to_string(value.size()) + " elements";
    if (value.is_object()) return "an object of " + std::to_string(value.size()) + " members";
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

// Turns a number or quoted digits into 32 bits, or sets error and leaves out untouched. Nothing is
// clamped or rounded: 2.0 reads as 2, while 2.5 and 3000000000 fail.
bool ReadInt(const Json& value, std::int32_t& out, std::string& error) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    if (value.is_number_integer()) {
        // The parser keeps non-negative integers as unsigned 64-bit. They are compared in that
        // type because a cast to signed would turn 18446744073709551615 into -1 and let it pass.
        if (value.is_number_unsigned()) {
            if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMax)) {
                out = static_cast<std::int32_t>(value.get<std::uint64_t>());
                return true;
            }
        } else if (auto v = value.get<std::int64_t>(); v >= kMin && v <= kMax) {
            out = static_cast<std::int32_t>(v);
            return true;
        }
        error = "integer out of the 32-bit range: " + Shown(value);
        return false;
    }
    if (value.is_number_float()) {
        double v = value.get<double>();
        // The range test has to come before the cast, since converting an out-of-range double to
        // an integer is undefined.
        if (std::isfinite(v) && std::trunc(v) == v && v >= kMin && v <= kMax) {
            out = static_cast<std::int32_t>(v);
            return true;
        }
        error = "expected a 32-bit integer, got " + Shown(value);
        return false;
    }
    if (value.is_string()) {
        // Servers that send every column as text: "12", "-1".
        const std::string& text = value.get_ref<const std::string&>();
        std::int64_t v = 0;
        const char* begin = text.data();
        const char* end = begin + text.size();
        // from_chars stops at the first character it cannot use, so ptr == end is what refuses
        // "12a". Leading spaces and "+5" fail too.
        bool digits = !text.empty() && text != "-" && (text[0] == '-' || (text[0] >= '0' && text[0] <= '9'));
        auto [ptr, ec] = std::from_chars(begin, end, v);
        if (digits && ec == std::errc() && ptr == end && v >= kMin && v <= kMax) {
            out = static_cast<std::int32_t>(v);
            return true;
        }
    }
    error = "expected a 32-bit integer, got " + Shown(value);
    return false;
}

// Narrower than ReadInt: 1.0, 2 and the text "true" are refused.
bool ReadBool(const Json& value, bool& out, std::string& error) {
    if (value.is_boolean()) {
        out = value.get<bool>();
        return true;
    }
    if (value.is_number_integer() && (value.get<std::int64_t>() == 0 || value.get<std::int64_t>() == 1)) {
        out = value.get<std::int64_t>() == 1;
        return true;
    }
    if (value.is_string() && (value == "0" || value == "1")) {
        out = value == "1";
        return true;
    }
    error = "expected true, false, 0 or 1, got " + Shown(value);
    return false;
}

// Numbers are not turned into text, so a name sent as 5 fails the list.
bool ReadText(const Json& value, std::string& out, std::string& error) {
    if (value.is_string()) {
        out = value.get<std::string>();
        return true;
    }
    error = "expected a text, got " + Shown(value);
    return false;
}

bool ReadMember(const Json& object, const char* name, std::int32_t& out, std::string& error);
bool ReadMember(const Json& object, const char* name, bool& out, std::string& error);
bool ReadMember(const Json& object, const char* name, std::string& out, std::string& error);

// Absent and null members keep the record's default.
template <typename F>
bool WithMember(const Json& object, const char* name, std::string& error, F read) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return true;
    if (read(*it)) return true;
    // The reader has already put its reason in error; the member name goes in front, giving for
    // example: member "point": expected a 32-bit integer, got "x".
    error = std::string("member \"") + name + "\": " + error;
    return false;
}

// The three overloads are picked by the field's type. These non-const references bind only to
// their exact type, so a bool field cannot reach the integer reader.
bool ReadMember(const Json& object, const char* name, std::int32_t& out, std::string& error) {
    return WithMember(object, name, error, [&](const Json& v) { return ReadInt(v, out, error); });
}
bool ReadMember(const Json& object, const char* name, bool& out, std::string& error) {
    return WithMember(object, name, error, [&](const Json& v) { return ReadBool(v, out, error); });
}
bool ReadMember(const Json& object, const char* name, std::string& out, std::string& error) {
    return WithMember(object, name, error, [&](const Json& v) { return ReadText(v, out, error); });
}

// Must run before the members are read: find on a non-object reports nothing found, so [5] would
// otherwise become a player with default values.
bool RequireObject(const Json& value, std::string& error) {
    if (value.is_object()) return true;
    error = "expected an object, got " + Shown(value);
    return false;
}

// One overload per element type: Read fills a default-made element, Write
// emits its members in field order.
bool Read(const Json& value, std::int32_t& out, std::string& error) {
    return ReadInt(value, out, error);
}
OrderedJson Write(std::int32_t value) {
    return value;
}

bool Read(const Json& value, PlayerClass::Player& out, std::string& error) {
    return RequireObject(value, error) && ReadMember(value, "name", out.name, error) &&
           ReadMember(value, "gender", out.gender, error) && ReadMember(value, "point", out.point, error) &&
           ReadMember(value, "notDrinking", out.notDrinking, error);
}
OrderedJson Write(const PlayerClass::Player& p) {
    OrderedJson json = OrderedJson::object();
    json["name"] = p.name;
    json["gender"] = p.gender;
    json["point"] = p.point;
    // Written only when set: a file of a group that never uses it stays as
    // it was, and an older reader skips the member.
    if (p.notDrinking) json["notDrinking"] = true;
    return json;
}

bool Read(const Json& value, ChallengeClass::TamskChallenge& out, std::string& error) {
    return RequireObject(value, error) && ReadMember(value, "question", out.question, error) &&
           ReadMember(value, "gender", out.gender, error) && ReadMember(value, "age", out.age, error) &&
           ReadMember(value, "id", out.id, error) && ReadMember(value, "round", out.round, error) &&
           ReadMember(value, "minplayer", out.minplayer, error) &&
           ReadMember(value, "mode", out.mode, error) && ReadMember(value, "soft", out.soft, error);
}
OrderedJson Write(const ChallengeClass::TamskChallenge& c) {
    OrderedJson json = OrderedJson::object();
    json["question"] = c.question;
    json["gender"] = c.gender;
    json["age"] = c.age;
    json["id"] = c.id;
    json["round"] = c.round;
    json["minplayer"] = c.minplayer;
    json["mode"] = c.mode;
    json["soft"] = c.soft;
    return json;
}

// ison is an integer field, so 1 and "1" are read but true is refused, unlike soft in
// TamskChallenge.
bool Read(const Json& value, CustomChallengeClass::CustomChallenge& out, std::string& error) {
    return RequireObject(value, error) && ReadMember(value, "id", out.id, error) &&
           ReadMember(value, "content", out.content, error) &&
           ReadMember(value, "language", out.language, error) && ReadMember(value, "ison", out.ison, error);
}
OrderedJson Write(const CustomChallengeClass::CustomChallenge& c) {
    OrderedJson json = OrderedJson::object();
    json["id"] = c.id;
    json["content"] = c.content;
    json["language"] = c.language;
    json["ison"] = c.ison;
    return json;
}

bool Read(const Json& value, CachedCardClass::CachedCard& out, std::string& error) {
    if (!RequireObject(value, error) || !ReadMember(value, "language", out.language, error) ||
        !ReadMember(value, "adult", out.adult, error) ||
        !ReadMember(value, "softGame", out.softGame, error) || !ReadMember(value, "stamp", out.stamp, error))
        return false;
    const auto card = value.find("card");
    if (card == value.end() || Read(*card, out.card, error)) return true;
    error = "member \"card\": " + error;
    return false;
}
OrderedJson Write(const CachedCardClass::CachedCard& c) {
    OrderedJson json = OrderedJson::object();
    json["language"] = c.language;
    json["adult"] = c.adult;
    json["softGame"] = c.softGame;
    json["stamp"] = c.stamp;
    json["card"] = Write(c.card);
    return json;
}

// Bytes that are not well-formed UTF-8 are read as this noncharacter
// (U+FFFF, never in a card or a name), so the parser takes the rest of the
// text and the records that held them can be told apart and dropped.
constexpr std::string_view kIllFormed = "\xEF\xBF\xBF";

bool IllFormed(const std::string& text) {
    return text.find(kIllFormed) != std::string::npos;
}
bool HoldsIllFormedText(std::int32_t) {
    return false;
}
bool HoldsIllFormedText(const PlayerClass::Player& p) {
    return IllFormed(p.name) || IllFormed(p.gender);
}
bool HoldsIllFormedText(const ChallengeClass::TamskChallenge& c) {
    return IllFormed(c.question) || IllFormed(c.gender) || IllFormed(c.age);
}
bool HoldsIllFormedText(const CustomChallengeClass::CustomChallenge& c) {
    return IllFormed(c.content) || IllFormed(c.language);
}
bool HoldsIllFormedText(const CachedCardClass::CachedCard& c) {
    return IllFormed(c.language) || HoldsIllFormedText(c.card);
}

template <typename T>
engine::Result<std::vector<T>> ReadArray(const Json& array) {
    if (!array.is_array()) return engine::Error{"not a JSON array: " + Shown(array)};
    std::vector<T> list;
    list.reserve(array.size());
    for (size_t i = 0; i < array.size(); ++i) {
        T element{};
        std::string error;
        if (!Read(array[i], element, error))
            return engine::Error{"element " + std::to_string(i) + ": " + error};
        // One card with a broken text is left out; the others still play.
        if (HoldsIllFormedText(element)) continue;
        list.push_back(std::move(element));
    }
    return list;
}

// The text with every byte that starts no well-formed UTF-8 sequence read
// as kIllFormed.
std::string WithIllFormedMarked(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size();) {
        const size_t length = base::Utf8SequenceLength(text, i);
        if (length == 0) {
            out += kIllFormed;
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

// Discarded for text that is not JSON or nests deeper than any of our lists.
Json Parse(std::string_view text) {
    if (!base::JsonNestsAtMost(text)) return Json(Json::value_t::discarded);
    if (base::IsValidUtf8(text))
        return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    const std::string marked = WithIllFormedMarked(text);
    return Json::parse(marked.begin(), marked.end(), nullptr, /*allow_exceptions=*/false);
}

}  // namespace

template <typename T>
engine::Result<std::vector<T>> JsonHelper::getJsonArray(std::string_view json) {
    // The bare text is parsed as it stands rather than pasted into a wrapper
    // object: for every valid array the result is the same, and a text such
    // as `[1], "array": [2]` cannot smuggle a second member in.
    Json parsed = Parse(json);
    if (parsed.is_discarded()) return engine::Error{"not valid JSON"};
    return ReadArray<T>(parsed);
}

template <typename T>
engine::Result<std::vector<T>> JsonHelper::FromJson(std::string_view json) {
    Json parsed = Parse(json);
    if (parsed.is_discarded()) return engine::Error{"not valid JSON"};
    // The check comes first because operator[] throws on a number or text, and on an object
    // without the member it would insert a null.
    if (!parsed.is_object() || !parsed.contains("array"))
        return engine::Error{"expected an object with the member \"array\""};
    return ReadArray<T>(parsed["array"]);
}

template <typename T>
std::string JsonHelper::ToJson(const std::vector<T>& array) {
    // Starting from array() makes an empty list come out as {"array":[]}; a default-made value
    // would be written as null.
    OrderedJson list = OrderedJson::array();
    for (const auto& element : array) list.push_back(Write(element));
    OrderedJson wrapper = OrderedJson::object();
    wrapper["array"] = std::move(list);
    // Text that is not valid UTF-8 is written with replacement characters
    // instead of failing the whole save.
    return wrapper.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// The template bodies are in this source, so other units can link only the types listed below. A
// new element type needs Read and Write overloads above and a line here.
#define FENDRY_JSON_HELPER_FOR(T)                                                          \
    template engine::Result<std::vector<T>> JsonHelper::getJsonArray<T>(std::string_view); \
    template engine::Result<std::vector<T>> JsonHelper::FromJson<T>(std::string_view);     \
    template std::string JsonHelper::ToJson<T>(const std::vector<T>&);

FENDRY_JSON_HELPER_FOR(std::int32_t)
FENDRY_JSON_HELPER_FOR(PlayerClass::Player)
FENDRY_JSON_HELPER_FOR(ChallengeClass::TamskChallenge)
FENDRY_JSON_HELPER_FOR(CustomChallengeClass::CustomChallenge)
FENDRY_JSON_HELPER_FOR(CachedCardClass::CachedCard)
