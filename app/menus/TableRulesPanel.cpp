/*
 * Shows the two table rules and changes them by tapping. Created loads the stored rules into a
 * working copy, wires the buttons and finds the value labels; each option tap then changes that
 * copy and goes through Store, which writes it to the settings and redraws both labels. Closing
 * therefore has nothing left to save.
 */
#include "app/menus/TableRulesPanel.h"

#include <algorithm>
#include <string>

#include "app/data/SoftTerm.h"
#include "app/widgets/Parts.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Text.h"

using widgets::OnClick;
using widgets::PartOf;

void TableRulesPanel::Created() {
    rules = table_rules::Read(GetEngine().GetSettings());
    const engine::Object& root = Owner();
    OnClick(root, "Background/CloseButton", [this] { Owner().Destroy(); });
    OnClick(root, "Background/SipCap/Value", [this] { NextSipCap(); });
    OnClick(root, "Background/TurnOrder/Value", [this] { ToggleTurnOrder(); });
    capValue = PartOf<engine::Text>(root, "Background/SipCap/Value/Text");
    turnValue = PartOf<engine::Text>(root, "Background/TurnOrder/Value/Text");
    ShowValues();
}

void TableRulesPanel::NextSipCap() {
    const auto& choices = table_rules::kSipCapChoices;
    auto at = std::find(choices.begin(), choices.end(), rules.sipCap);
    // The last choice and a cap that is not in the list both go to the first choice. The end test
    // comes first because at + 1 must not be formed from the end iterator.
    rules.sipCap = (at == choices.end() || at + 1 == choices.end()) ? choices.front() : *(at + 1);
    Store();
}

void TableRulesPanel::ToggleTurnOrder() {
    rules.turnOrder = !rules.turnOrder;
    Store();
}

void TableRulesPanel::Store() {
    table_rules::Write(GetEngine().GetSettings(), rules);
    ShowValues();
}

void TableRulesPanel::ShowValues() {
    auto& texts = GetEngine().GetLocalization();
    if (capValue) {
        // A cap of 0 means no cap and has its own text; 1 takes the singular term, and 3 gives "3
        // " followed by the plural.
        capValue->SetText(rules.sipCap == 0 ? texts.Text("TableRules/no cap")
                                            : std::to_string(rules.sipCap) + " " +
                                                  texts.Text(SoftTerm(
                                                      texts, rules.sipCap == 1 ? "GameOver/shooter singular"
                                                                               : "GameOver/shooter plural")));
    }
    if (turnValue) turnValue->SetText(texts.Text(rules.turnOrder ? "TableRules/on" : "TableRules/off"));
}
