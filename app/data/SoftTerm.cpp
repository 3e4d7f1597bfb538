#include "app/data/SoftTerm.h"

#include <algorithm>
#include <vector>

#include "app/data/GameData.h"
#include "engine/platform/Localization.h"

std::string SoftTerm(const engine::Localization& texts, std::string_view term) {
    std::string variant = std::string(term) + std::string(SoftSuffix);
    // HasTerm would also accept the English fallback; only the shown
    // language's own variant counts.
    if (GameData::Soft()) {
        const std::vector<std::string> own = texts.TermsOf(texts.LanguageName());
        if (std::binary_search(own.begin(), own.end(), variant)) return variant;
    }
    return std::string(term);
}
