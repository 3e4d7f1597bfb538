// Localisation: the text of a term ("Gameplay/next") in the current language.
// Each language is a JSON file in assets/localization/ named after the
// language ("English.json"), holding an object of term -> text, and/or a
// folder of that name whose .json files hold more terms (one file a screen,
// so screens keep their texts apart); a term given twice is logged. A term the
// current language lacks falls back to English and is logged once. The chosen
// language is remembered in the settings store under "language".
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Log;
class Settings;

class Localization {
public:
    static constexpr std::string_view kFallbackLanguage = "English";
    static constexpr std::string_view kSettingsKey = "language";

    // Reads every language file of the folder. A file that does not parse is
    // logged and left out. The language starts as the remembered one, or
    // English when none is remembered or it is no longer shipped.
    Localization(const std::filesystem::path& folder, Settings& settings, Log& log);

    // The term's text in the current language, else in English, else the term
    // itself (so a missing text shows on screen instead of nothing).
    std::string Text(std::string_view term);
    bool HasTerm(std::string_view term) const;

    const std::string& LanguageName() const { return language; }
    // Switches to a shipped language and remembers it; false (and nothing
    // changes) for a language that has no file.
    bool SetLanguage(std::string_view name);
    // The terms a language has texts for, in name order (none for an unknown language).
    std::vector<std::string> TermsOf(std::string_view languageName) const;
    // The shipped languages, in name order.
    std::vector<std::string> Languages() const;

    // Grows whenever the texts may have changed; a label redraws its text
    // when the revision it last used is older.
    std::uint64_t Revision() const { return revision; }

private:
    using Terms = std::map<std::string, std::string, std::less<>>;
    const std::string* Find(std::string_view languageName, std::string_view term) const;

    Settings& settings;
    Log& log;
    std::map<std::string, Terms, std::less<>> languages;
    std::string language{kFallbackLanguage};
    std::set<std::pair<std::string, std::string>, std::less<>> reportedMissing;
    std::uint64_t revision = 1;
};

}  // namespace engine
