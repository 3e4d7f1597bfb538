// Lists of records to JSON text and back. The bare form is a JSON array
// ([0,2], the content server's answers); the wrapped form is an object whose
// one member "array" holds it ({"array":[0,2]}, the stored list files).
//
// Element types: std::int32_t, PlayerClass::Player, ChallengeClass::TamskChallenge,
// CustomChallengeClass::CustomChallenge and CachedCardClass::CachedCard (its
// card an object of its own). Reading is forgiving where servers differ and
// strict where data would be lost: members are matched by name, unknown
// members are ignored, missing or null members keep the record's default;
// integers may come as JSON numbers or quoted digits
// ("12"), soft as a boolean, 0/1 or "0"/"1". A record whose text is not
// well-formed UTF-8 is left out and the others are kept. Anything else fails
// the whole list: no partial list is ever returned.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/data/CachedCard.h"
#include "app/data/CustomChallenge.h"
#include "app/data/Player.h"
#include "app/data/TamskChallenge.h"
#include "base/Result.h"

class JsonHelper {
public:
    template <typename T>
    struct Wrapper {
        std::vector<T> array;
    };

    // Reads a bare-form list.
    template <typename T>
    static engine::Result<std::vector<T>> getJsonArray(std::string_view json);

    // Reads a wrapped-form list.
    template <typename T>
    static engine::Result<std::vector<T>> FromJson(std::string_view json);

    // The compact wrapped form: no spaces or line breaks, members in field
    // order, e.g. {"array":[{"name":"Ann","gender":"female","point":0}]}.
    template <typename T>
    static std::string ToJson(const std::vector<T>& array);
};
