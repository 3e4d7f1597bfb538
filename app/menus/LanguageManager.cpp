/*
 * Fills the menu's language list and settles which language is current. Created gathers the rows
 * whose language the localization service ships and passes them to PickSystemLanguage, so a
 * detected locale can only select a language that has a usable row. Started looks up the flag's
 * name in the language current at that moment. A tap on a row goes through changeLanguage, which
 * sets the language and then loads the MainMenu scene.
 */
#include "app/menus/LanguageManager.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "app/widgets/Parts.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace {

// Depth first, starting with the object itself, so rows may sit at any depth under the list.
void CollectChoices(engine::Object& object, std::vector<engine::Object*>& out) {
    if (object.GetComponent<LanguageChoice>()) out.push_back(&object);
    for (size_t i = 0; i < object.ChildCount(); ++i) CollectChoices(*object.Child(i), out);
}

}  // namespace

// Only the leading letters count, lowercased: "fr_CA.UTF-8" gives "fr", while "C" gives one letter
// and so no language. Codes in known are compared as they stand, so they must be lowercase.
std::optional<std::string> LanguageManager::LanguageOfLocale(std::string_view locale,
                                                             const std::vector<Known>& known) {
    std::string code;
    for (char c : locale) {
        // The casts matter because isalpha and tolower are undefined for negative char values.
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    if (code.size() < 2) return std::nullopt;
    for (const auto& k : known) {
        if (k.code == code) return k.language;
    }
    return std::nullopt;
}

std::string LanguageManager::SystemLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable set to an empty string is passed over like an unset one.
        if (value && *value) return value;
    }
    return {};
}

void LanguageManager::Created() {
    std::vector<Known> known;
    if (objLg) {
        engine::Object* list =
            languageList ? GetEngine().GetScenes().Clone(languageList, objLg.target) : nullptr;
        std::vector<engine::Object*> rows;
        // With no template, or when cloning gives nothing, rows already placed under objLg are
        // used.
        CollectChoices(list ? *list : *objLg.target, rows);
        auto& localization = GetEngine().GetLocalization();
        const auto shipped = localization.Languages();
        for (engine::Object* row : rows) {
            const auto* choice = row->GetComponent<LanguageChoice>();
            const bool isShipped =
                std::find(shipped.begin(), shipped.end(), choice->language) != shipped.end();
            row->SetActive(isShipped);
            // A language that isn't shipped gets no listener and stays out of the system locale's
            // candidates.
            if (!isShipped) continue;
            known.push_back({choice->language, choice->code});
            const std::string language = choice->language;
            if (auto* button = row->GetComponent<engine::Button>()) {
                button->AddListener([this, language] { changeLanguage(language); });
            }
        }
    }
    if (flagButton) {
        if (auto* button = flagButton->GetComponent<engine::Button>())
            button->AddListener([this] { clickLG(); });
    }
    PickSystemLanguage(known);
}

void LanguageManager::PickSystemLanguage(const std::vector<Known>& known) {
    auto& settings = GetEngine().GetSettings();
    // A stored choice wins over the system's locale.
    if (settings.HasKey(engine::Localization::kSettingsKey)) return;
    if (auto language = LanguageOfLocale(SystemLocale(), known)) {
        GetEngine().GetLocalization().SetLanguage(*language);
    }
}

void LanguageManager::Started() {
    const std::string name = GetEngine().GetLocalization().Text("Settings/languageflag");
    GetEngine().GetLog().Write("flag" + name);
    if (imageFlag) {
        if (auto* image = imageFlag->GetComponent<engine::Image>())
            image->SetSprite("AppElements/Flag/" + name);
    }
}

void LanguageManager::clickLG() {
    if (objLg) objLg->SetActive(!objLg->ActiveSelf());
}

void LanguageManager::changeLanguage(const std::string& newlg) {
    GetEngine().GetLocalization().SetLanguage(newlg);
    // The language is set before the load, so the new menu reads its texts in it.
    if (auto loaded = GetEngine().GetScenes().Load("MainMenu"); !loaded) {
        GetEngine().GetLog().Write("Scene MainMenu failed to load: " + loaded.ErrorText());
    }
}
