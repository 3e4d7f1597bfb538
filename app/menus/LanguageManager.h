// The language chooser of the main menu: a flag button that shows the
// current language's flag ("AppElements/Flag/" + the text of
// "Settings/languageflag") and opens and closes the list of languages; a
// language's button switches to it and reloads the main menu, so every
// screen is built again in the new language.
//
// The list comes from its own template (one row a language, each with a
// LanguageChoice). At the first start, when no language has been chosen, the
// system's language is taken if it is one of ours.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

// One row of the language list: the language's name as the localisation
// service knows it ("French") and its two-letter code ("fr").
class LanguageChoice : public engine::Component {
public:
    static constexpr const char* TypeName = "LanguageChoice";
    static void DescribeFields(engine::FieldList<LanguageChoice>& f) {
        f.Add("language", &LanguageChoice::language);
        f.Add("code", &LanguageChoice::code);
    }
    std::string language;
    std::string code;
};

class LanguageManager : public engine::Component {
public:
    static constexpr const char* TypeName = "LanguageManager";
    static void DescribeFields(engine::FieldList<LanguageManager>& f) {
        f.Add("objLg", &LanguageManager::objLg);
        f.Add("imageFlag", &LanguageManager::imageFlag);
        f.Add("languageList", &LanguageManager::languageList);
        f.Add("flagButton", &LanguageManager::flagButton);
    }

    struct Known {
        std::string language;
        std::string code;
    };
    // The language a locale names ("fr_CA.UTF-8", "fr", "en-GB"), among the
    // known ones; none for another language or an empty or "C" locale.
    static std::optional<std::string> LanguageOfLocale(std::string_view locale,
                                                       const std::vector<Known>& known);
    // The system's locale as the environment gives it (LC_ALL, LC_MESSAGES,
    // LANG, the first that is set).
    static std::string SystemLocale();

    void Created() override;
    void Started() override;

    void clickLG();
    void changeLanguage(const std::string& newlg);

private:
    void PickSystemLanguage(const std::vector<Known>& known);

    engine::ObjectRef objLg;
    engine::ObjectRef imageFlag;
    engine::ObjectRef flagButton;
    engine::TemplateRef languageList;
};
