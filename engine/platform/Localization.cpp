// Localisation files, look-up with the English fall-back, and the remembered
// language.
#include "engine/platform/Localization.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/File.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"

namespace engine {

namespace {

// The term files of one language: NAME.json and, so that each screen can keep
// its own texts, every *.json file in the folder NAME/, in name order.
std::map<std::string, std::vector<std::filesystem::path>> TermFiles(const std::filesystem::path& folder,
                                                                    std::error_code& ec) {
    // Both forms of a language meet under one key: English.json (its stem) and the folder English/
    // (its name) each add paths to files["English"].
    std::map<std::string, std::vector<std::filesystem::path>> files;
    // An entry whose type cannot be determined counts as no file, since the error is dropped and
    // is_regular_file then gives false.
    auto isJson = [](const std::filesystem::directory_entry& entry) {
        std::error_code ignored;
        return entry.path().extension() == ".json" && entry.is_regular_file(ignored);
    };
    // Directory iteration has no defined order, so the entries are collected and sorted first; the
    // path order decides which text wins when a term is given twice. If the folder cannot be
    // opened the loop runs zero times and ec carries the reason to the constructor.
    std::vector<std::filesystem::directory_entry> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) entries.push_back(entry);
    std::sort(entries.begin(), entries.end());
    // The language's own file first, so its texts win over a folder's.
    for (const auto& entry : entries)
        if (isJson(entry)) files[entry.path().stem().string()].push_back(entry.path());
    for (const auto& entry : entries) {
        std::error_code inner;
        if (!entry.is_directory(inner)) continue;
        std::vector<std::filesystem::path> parts;
        for (const auto& part : std::filesystem::directory_iterator(entry.path(), inner))
            if (isJson(part)) parts.push_back(part.path());
        std::sort(parts.begin(), parts.end());
        // Appends to the list the first pass made for NAME.json, or starts a new one when the
        // language has only a folder.
        auto& list = files[entry.path().filename().string()];
        list.insert(list.end(), parts.begin(), parts.end());
    }
    return files;
}

}  // namespace

Localization::Localization(const std::filesystem::path& folder, Settings& settings, Log& log)
    : settings(settings), log(log) {
    std::error_code ec;
    for (const auto& [name, paths] : TermFiles(folder, ec)) {
        Terms terms;
        bool readable = true;
        for (const auto& path : paths) {
            // An unreadable file becomes empty text, which does not parse, so it takes the same
            // path as malformed JSON below: parse gives a discarded value instead of throwing, and
            // that is not an object.
            const auto text = base::ReadWholeFile(path).value_or("");
            auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
            if (!json.is_object()) {
                log.Write("Localization: " + path.string() +
                          " is not an object of term texts; language left out");
                // One bad file drops the whole language, including terms already gathered from its
                // good files: terms is local and reaches languages only if every file was an
                // object.
                readable = false;
                break;
            }
            for (const auto& [term, value] : json.items()) {
                // A value of the wrong type costs only its own term. emplace never overwrites, so
                // the order of paths settles duplicates.
                if (!value.is_string()) {
                    log.Write("Localization: " + path.string() + ": the text of \"" + term +
                              "\" is not a string");
                } else if (!terms.emplace(term, value.get<std::string>()).second) {
                    log.Write("Localization: " + path.string() + ": \"" + term + "\" is given twice for " +
                              name + "; the first text stays");
                }
            }
        }
        if (readable) languages.emplace(name, std::move(terms));
    }
    if (ec) log.Write("Localization: cannot read " + folder.string() + ": " + ec.message());
    if (languages.find(kFallbackLanguage) == languages.end())
        log.Write("Localization: no " + std::string(kFallbackLanguage) + " texts in " + folder.string());

    // GetString gives an empty text when nothing is stored. A remembered language that is not
    // shipped stays in the settings untouched, so it takes effect again once its files are back.
    const std::string remembered = settings.GetString(kSettingsKey);
    if (!remembered.empty()) {
        if (languages.find(remembered) != languages.end()) {
            language = remembered;
        } else {
            log.Write("Localization: the remembered language \"" + remembered +
                      "\" is not shipped; using English");
        }
    }
}

// The pointer leads into languages, which is filled only in the constructor, so it stays valid as
// long as this object. The maps compare with std::less<>, so a string_view is looked up without
// building a string.
const std::string* Localization::Find(std::string_view languageName, std::string_view term) const {
    auto lang = languages.find(languageName);
    if (lang == languages.end()) return nullptr;
    auto it = lang->second.find(term);
    return it == lang->second.end() ? nullptr : &it->second;
}

// reportedMissing holds (language, term) pairs, and emplace reports true only for a new one, so a
// label asking every frame logs once. With French current and "Gameplay/next" in neither language,
// the first call logs two lines, later calls none, and each returns "Gameplay/next".
std::string Localization::Text(std::string_view term) {
    if (const std::string* text = Find(language, term)) return *text;
    if (reportedMissing.emplace(language, std::string(term)).second)
        log.Write("Localization: missing term \"" + std::string(term) + "\" in " + language);
    // When English is current it has just been searched, so a second look-up could not help.
    if (language != kFallbackLanguage) {
        if (const std::string* text = Find(kFallbackLanguage, term)) return *text;
        if (reportedMissing.emplace(std::string(kFallbackLanguage), std::string(term)).second)
            log.Write("Localization: missing term \"" + std::string(term) + "\" in " +
                      std::string(kFallbackLanguage));
    }
    return std::string(term);
}

// Unlike Text, this asks without logging or marking the term as reported.
bool Localization::HasTerm(std::string_view term) const {
    return Find(language, term) || Find(kFallbackLanguage, term);
}

bool Localization::SetLanguage(std::string_view name) {
    if (languages.find(name) == languages.end()) {
        log.Write("Localization: no texts for the language \"" + std::string(name) + "\"");
        return false;
    }
    // Stored even when the language is already current, so that choosing English on a fresh store
    // is remembered; the revision grows only on a real change, which spares labels a needless
    // redraw.
    settings.SetString(kSettingsKey, name);
    if (language != name) {
        language = std::string(name);
        ++revision;
    }
    return true;
}

std::vector<std::string> Localization::TermsOf(std::string_view languageName) const {
    std::vector<std::string> names;
    auto lang = languages.find(languageName);
    if (lang != languages.end())
        for (const auto& [term, text] : lang->second) names.push_back(term);
    return names;
}

std::vector<std::string> Localization::Languages() const {
    std::vector<std::string> names;
    for (const auto& [name, terms] : languages) names.push_back(name);
    return names;
}

}  // namespace engine
