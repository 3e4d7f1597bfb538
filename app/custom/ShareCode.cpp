/*
 * Runs the two exchanges behind the share row and shows their progress in one panel. Button taps
 * lead to Share or AddCode, which set busy, show a waiting message and start a task; the task
 * clears busy once the server has answered and then shows the result. While busy is set, further
 * taps on share, open or add do nothing. A checked code ends up in GameData's settings, where
 * OpenAdd finds it again.
 */
#include "app/custom/ShareCode.h"

#include <vector>

#include "app/data/GameData.h"
#include "app/net/ContentServer.h"
#include "app/net/Statements.h"
#include "app/widgets/Parts.h"
#include "base/ShareCode.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Log.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Localize.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {
constexpr const char* kPanel = "Panel";
constexpr const char* kField = "Panel/Box/Field";
constexpr const char* kCode = "Panel/Box/Code";
constexpr const char* kCodeText = "Panel/Box/Code/Text";
constexpr const char* kMessage = "Panel/Box/Message";
}  // namespace

void ShareCode::Created() {
    widgets::OnClick(Owner(), "Row/ShareButton", [this] { Share(); });
    widgets::OnClick(Owner(), "Row/AddCodeButton", [this] { OpenAdd(); });
    widgets::OnClick(Owner(), "Panel/Box/AddButton", [this] { AddCode(); });
    widgets::OnClick(Owner(), "Panel/Box/CloseButton", [this] { Close(); });
    // Four characters of room beyond a code's length; TypedShareCode decides in AddCode whether
    // the typed text holds a code.
    if (auto* field = widgets::PartOf<InputField>(Owner(), kField))
        field->SetCharacterLimit(static_cast<int>(base::kShareCodeLength) + 4);
}

bool ShareCode::PanelShown() const {
    const Object* panel = Owner().Find(kPanel);
    return panel && panel->ActiveSelf();
}

void ShareCode::ShowPanel(bool adding) {
    if (Object* panel = Owner().Find(kPanel)) panel->SetActive(true);
    if (auto* title = widgets::PartOf<Localize>(Owner(), "Panel/Box/Title"))
        title->SetTerm(adding ? "Editor/AddCodeTitle" : "Editor/ShareTitle");
    for (const char* part : {kField, "Panel/Box/AddButton"})
        if (Object* o = Owner().Find(part)) o->SetActive(adding);
    if (Object* code = Owner().Find(kCode)) code->SetActive(!adding);
}

// Shows the term's text with its first {code} replaced, 6 being the length of that placeholder.
// With no code given, the placeholder simply vanishes.
void ShareCode::Say(std::string_view term, std::string_view code) {
    auto* message = widgets::PartOf<Text>(Owner(), kMessage);
    if (!message) return;
    std::string text = GetEngine().GetLocalization().Text(term);
    if (const auto at = text.find("{code}"); at != std::string::npos) text.replace(at, 6, code);
    message->SetText(text);
}

void ShareCode::Share() {
    if (busy) return;
    if (GameData::WriterId().empty()) {
        GetEngine().GetLog().Write("Share: no writer id yet, nothing to share");
        return;
    }
    // Set before the task starts, because Sharing is what clears it again.
    busy = true;
    ShowPanel(false);
    // Dots stand in while waiting, so a code from an earlier share is not read as the new one.
    if (auto* code = widgets::PartOf<Text>(Owner(), kCodeText)) code->SetText("······");
    Say("Editor/Sharing");
    StartTask(Sharing());
}

Task ShareCode::Sharing() {
    const auto answer = co_await net::ShareCards(
        net::ContentServer(GetEngine()),
        net::ShareStatement(GameData::WriterId(), GetEngine().GetLocalization().LanguageName()));
    // Cleared ahead of the branches, so a failed share can be tried again too.
    busy = false;
    if (!answer.code) {
        if (auto* code = widgets::PartOf<Text>(Owner(), kCodeText)) code->SetText("");
        Say(answer.failure == net::WriteFailure::NoConnection || answer.failure == net::WriteFailure::TimedOut
                ? "Editor/WriteOffline"
                : "Editor/ShareRefused");
        co_return;
    }
    if (auto* code = widgets::PartOf<Text>(Owner(), kCodeText)) code->SetText(*answer.code);
    Say("Editor/ShareDone");
}

void ShareCode::OpenAdd() {
    if (busy) return;
    ShowPanel(true);
    if (auto* field = widgets::PartOf<InputField>(Owner(), kField)) field->SetText(GameData::SharedCode());
    Say(GameData::SharedCode().empty() ? "Editor/AddCodeHint" : "Editor/AddCodeKept", GameData::SharedCode());
}

void ShareCode::AddCode() {
    if (busy) return;
    auto* field = widgets::PartOf<InputField>(Owner(), kField);
    if (!field) return;
    const auto code = base::TypedShareCode(field->GetText());
    if (!code) {
        Say("Editor/AddCodeBad");
        return;
    }
    field->SetText(*code);
    busy = true;
    Say("Editor/AddCodeChecking");
    StartTask(Checking(*code));
}

// The code is taken by value: the task outlives AddCode's local string across the wait.
Task ShareCode::Checking(std::string code) {
    // Only the number of cards matters here; the cards themselves are dropped when the task ends.
    std::vector<CustomChallengeClass::CustomChallenge> cards;
    const auto outcome = co_await net::FetchCustomCards(net::ContentServer(GetEngine()),
                                                        net::SharedCardsStatement(code), cards);
    busy = false;
    if (outcome != net::FetchOutcome::Filled) {
        Say("Editor/WriteOffline");
        co_return;
    }
    // The fetch worked but brought no cards, so a code kept earlier stays in place.
    if (cards.empty()) {
        Say("Editor/AddCodeEmpty", code);
        co_return;
    }
    // Both settings are needed: SharedOn is true only with a non-empty code and the switch at 1.
    GameData::SetSharedCode(code);
    GameData::SetSharedOn(true);
    Say(cards.size() == 1 ? "Editor/AddCodeDoneOne" : "Editor/AddCodeDone", code);
    // Say fills in only {code}, so the count goes into the text already shown: with 12 cards,
    // {count} becomes 12.
    if (auto* message = widgets::PartOf<Text>(Owner(), kMessage)) {
        std::string text = message->GetText();
        if (const auto at = text.find("{count}"); at != std::string::npos)
            text.replace(at, 7, std::to_string(cards.size()));
        message->SetText(text);
    }
}

// Only hides the panel; a running exchange goes on and busy stays set until its answer.
void ShareCode::Close() {
    if (Object* panel = Owner().Find(kPanel)) panel->SetActive(false);
}
