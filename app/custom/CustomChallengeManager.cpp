// The editor's operations. Every write goes out through the statement
// builders with the owner condition, so the server changes only this
// writer's rows. The screen shows a switch, an edit or a delete at once and
// takes it back when the server's answer says it did not happen.
#include "app/custom/CustomChallengeManager.h"

#include <algorithm>
#include <cassert>

#include "app/custom/CardText.h"
#include "app/data/GameData.h"
#include "app/net/ContentServer.h"
#include "app/net/Special.h"
#include "app/net/Statements.h"
#include "app/widgets/BackKey.h"
#include "app/widgets/Parts.h"
#include "app/widgets/Waiting.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

using CustomChallengeClass::CustomChallenge;
using engine::Object;

namespace {

// Entry part names, fixed by the entry template.
constexpr const char* kEntryText = "customchallenge_tmp";
constexpr const char* kDeleteButton = "DeleteButton";
constexpr const char* kEditButton = "EditButton";
constexpr const char* kOnButton = "OnOffButton_container/on_button";
constexpr const char* kOffButton = "OnOffButton_container/off_button";
constexpr const char* kLanguageTag = "LanguageTag";

// The entry's face: card paper when on, a dimmed paper when off, so the
// state reads from across the table and not only from the switch.
constexpr engine::Color kFaceOn{1.0f, 0.973f, 0.925f, 1};
constexpr engine::Color kFaceOff{0.72f, 0.69f, 0.76f, 1};
constexpr engine::Color kCounterColor{0.78f, 0.75f, 0.86f, 1};
constexpr engine::Color kLimitColor{1.0f, 0.788f, 0.29f, 1};

std::string EntryName(int id) {
    return "Own_" + std::to_string(id);
}

// An entry's buttons are bound again whenever the entry is refilled, so the
// earlier listeners go first.
void Bind(const Object& root, const char* path, std::function<void()> action) {
    engine::Button* button = widgets::PartOf<engine::Button>(root, path);
    if (!button) return;
    button->RemoveAllListeners();
    button->AddListener(std::move(action));
}

void Bind(const engine::ObjectRef& ref, std::function<void()> action) {
    engine::Button* button = widgets::ComponentOf<engine::Button>(ref.target);
    assert(button && "a button of the editor's layout is missing");
    if (button) button->AddListener(std::move(action));
}

void SetActive(const engine::ObjectRef& ref, bool on) {
    if (ref && ref->ActiveSelf() != on) ref->SetActive(on);
}

// "French" is tagged "FR": two letters read at a glance in any language.
std::string LanguageTagOf(const std::string& language) {
    std::string tag = language.substr(0, 2);
    for (char& c : tag) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return tag;
}

}  // namespace

engine::InputField* CustomChallengeManager::Field(const engine::ObjectRef& ref) const {
    return ref ? ref->GetComponent<engine::InputField>() : nullptr;
}

engine::Text* CustomChallengeManager::Label(const engine::ObjectRef& ref) const {
    return ref ? ref->GetComponent<engine::Text>() : nullptr;
}

void CustomChallengeManager::Created() {
    assert(parent && Field(field) && Field(editField) && ScreenAdd && "the editor's layout lacks a part");
    if (Object* panel = ScreenAdd ? ScreenAdd->Find("Panel") : nullptr) {
        Bind(*panel, "ValidButton", [this] { StartTask(ValidQuestion()); });
        Bind(*panel, "CancelButton", [this] { DiscardNew(); });
    }
    Bind(backButton, [this] { Back(); });
    if (auto* key = Owner().GetComponent<BackKey>()) key->onBack = [this] { BackKeyPressed(); };
    Bind(addButton, [this] { ClickAddChallenge(); });
    // Leaving the field ends the edit already (a tap on the button takes the
    // focus away first); the button is there so the way out is plain to see.
    Bind(doneButton, [this] {
        if (auto* input = Field(editField)) input->EndEdit();
    });
    for (const auto* ref : {&field, &editField}) {
        if (auto* input = Field(*ref))
            input->SetCharacterLimit(static_cast<int>(custom::kCardCharacterLimit));
    }
    SetActive(ScreenAdd, false);
    SetActive(editScreen, false);
    SetActive(addHint, false);
    SetActive(notice, false);
}

void CustomChallengeManager::Started() {
    FitToWindow();
    StartTask(Loading());
}

engine::Task CustomChallengeManager::Loading() {
    const std::string& writer = GameData::WriterId();
    if (writer.empty()) {
        // Without an id every device would share the same cards.
        GetEngine().GetLog().Write("Custom cards: no writer id yet, the list is not loaded");
        co_return;
    }
    auto cards =
        co_await net::FetchEditorList(net::ContentServer(GetEngine()), net::EditorListStatement(writer));
    for (auto& card : cards) ShowChalenge(std::make_shared<CustomChallenge>(std::move(card)));
}

void CustomChallengeManager::ShowChalenge(Record q) {
    assert(q && "an entry needs its record");
    // A card saved while the list was on its way can come with the list as
    // well as with its insert: one entry a card, or a delete would leave its
    // twin behind.
    if (Object* twin = parent ? parent->Find(EntryName(q->id)) : nullptr; twin && !twin->IsDestroyPending())
        return;
    Object* entry = GetEngine().GetScenes().Clone(rectEntry, parent.target);
    if (!entry) return;  // the clone logged why
    entry->SetName(EntryName(q->id));
    entry->GetTransform().localScale = {1, 1, 1};
    entry->SetActive(true);
    if (Object* text = entry->Find(kEntryText)) {
        if (auto* label = text->GetComponent<engine::Text>()) label->SetText(q->content);
    }
    // A card written in another language is dealt only in that one: its tag
    // says which.
    if (Object* tag = entry->Find(kLanguageTag)) {
        const bool other =
            !q->language.empty() && q->language != GetEngine().GetLocalization().LanguageName();
        tag->SetActive(other);
        if (auto* label = other ? widgets::PartOf<engine::Text>(*tag, "Label") : nullptr)
            label->SetText(LanguageTagOf(q->language));
    }
    Bind(*entry, kDeleteButton, [this, q] { RemoveChallenge(q); });
    Bind(*entry, kOnButton, [this, q, entry] { SwitchOnOff(q, *entry); });
    Bind(*entry, kOffButton, [this, q, entry] { SwitchOnOff(q, *entry); });
    Bind(*entry, kEditButton, [this, q, entry] { EditCustomChallenge(q, *entry); });
    ShowState(*entry, q->ison == 1);
}

void CustomChallengeManager::ShowState(Object& entry, bool on) const {
    if (Object* button = entry.Find(kOnButton)) button->SetActive(on);
    if (Object* button = entry.Find(kOffButton)) button->SetActive(!on);
    if (auto* face = entry.GetComponent<engine::Image>()) face->SetColor(on ? kFaceOn : kFaceOff);
}

engine::Object* CustomChallengeManager::EntryOf(int id) const {
    Object* entry = parent ? parent->Find(EntryName(id)) : nullptr;
    return entry && !entry->IsDestroyPending() ? entry : nullptr;
}

void CustomChallengeManager::SwitchOnOff(const Record& q, Object& entry) {
    const int wanted = q->ison == 1 ? 0 : 1;
    q->ison = wanted;
    ShowState(entry, wanted == 1);
    std::weak_ptr<const bool> here = alive;
    Special::SendWrite(net::ContentServer(GetEngine()),
                       net::SwitchCustomStatement(q->id, wanted == 1, GameData::WriterId()),
                       [this, here, q, wanted](const engine::HttpResult& result) {
                           const auto failure = net::WriteFailureOf(result);
                           if (here.expired() || failure == net::WriteFailure::None) return;
                           // A later switch of the same card stands on its own.
                           if (q->ison == wanted) {
                               q->ison = wanted == 1 ? 0 : 1;
                               if (Object* shown = EntryOf(q->id)) ShowState(*shown, q->ison == 1);
                           }
                           ShowWriteFailure(failure);
                       });
}

void CustomChallengeManager::EditCustomChallenge(const Record& q, Object& r) {
    engine::InputField* input = Field(editField);
    if (!input) return;
    if (editing) {
        // One field for every entry: the edit before ends (and is posted)
        // before the field takes the next card's text.
        if (input->IsFocused()) {
            input->EndEdit();
        } else {
            FinishEditing(editing, *editingEntry);
        }
    }
    editing = q;
    editingEntry = &r;
    // A card written longer elsewhere keeps its text; it can only be shortened.
    input->SetCharacterLimit(
        static_cast<int>(std::max(custom::kCardCharacterLimit, engine::CountCharacters(q->content))));
    input->SetText(q->content);
    input->RemoveAllEndEditListeners();
    input->AddEndEditListener([this, q, &r](const std::string&) { FinishEditing(q, r); });
    SetActive(editScreen, true);
    input->Focus();
}

void CustomChallengeManager::FinishEditing(const Record& q, Object& r) {
    engine::InputField* input = Field(editField);
    if (!input) return;
    const std::string text = input->GetText();
    StopEditing();
    if (custom::IsBlank(text)) {
        // A blank card would be dealt as an empty face: keep the old text.
        ShowNotice("Editor/BlankKept");
        return;
    }
    const std::string before = q->content;
    q->content = text;
    const auto showText = [](Object& entry, const std::string& shownText) {
        if (Object* label = entry.Find(kEntryText)) {
            if (auto* shown = label->GetComponent<engine::Text>()) shown->SetText(shownText);
        }
    };
    showText(r, text);
    std::weak_ptr<const bool> here = alive;
    Special::SendWrite(net::ContentServer(GetEngine()),
                       net::EditCustomStatement(q->id, text, GameData::WriterId()),
                       [this, here, q, before, text, showText](const engine::HttpResult& result) {
                           const auto failure = net::WriteFailureOf(result);
                           if (here.expired() || failure == net::WriteFailure::None) return;
                           Object* entry = EntryOf(q->id);
                           if (q->content == text) {
                               q->content = before;
                               if (entry) showText(*entry, before);
                           }
                           ShowWriteFailure(failure);
                           // The typed text is not lost: the field opens again with it, unless
                           // the player is already editing something else.
                           if (entry && !editing) {
                               EditCustomChallenge(q, *entry);
                               if (auto* input = Field(editField)) input->SetText(text);
                           }
                       });
}

void CustomChallengeManager::StopEditing() {
    editing = nullptr;
    editingEntry = nullptr;
    if (engine::InputField* input = Field(editField)) {
        input->RemoveAllEndEditListeners();
        input->SetText("");
        input->SetCharacterLimit(static_cast<int>(custom::kCardCharacterLimit));
    }
    SetActive(editScreen, false);
}

void CustomChallengeManager::RemoveChallenge(const Record& q) {
    // The card being edited is going: its edit has nothing left to change.
    if (editing == q) StopEditing();
    if (Object* entry = EntryOf(q->id)) entry->SetActive(false);
    std::weak_ptr<const bool> here = alive;
    Special::SendWrite(net::ContentServer(GetEngine()),
                       net::DeleteCustomStatement(q->id, GameData::WriterId()),
                       [this, here, q](const engine::HttpResult& result) {
                           if (here.expired()) return;
                           Object* entry = EntryOf(q->id);
                           const auto failure = net::WriteFailureOf(result);
                           if (failure == net::WriteFailure::None) {
                               if (entry) entry->Destroy();
                               return;
                           }
                           if (entry) entry->SetActive(true);
                           ShowWriteFailure(failure);
                       });
}

void CustomChallengeManager::ClickAddChallenge() {
    SetActive(addHint, false);
    SetActive(ScreenAdd, true);
    if (auto* input = Field(field)) input->Focus();
}

engine::Task CustomChallengeManager::ValidQuestion() {
    // The overlay's cancel only hides it; a second tap meanwhile must not
    // store the card twice.
    if (inserting) co_return;
    engine::InputField* input = Field(field);
    if (!input) co_return;
    const std::string text = input->GetText();
    if (custom::IsBlank(text)) {
        // The tap on save took the focus: the field takes the typing again.
        SetActive(addHint, true);
        input->Focus();
        co_return;
    }
    const std::string& writer = GameData::WriterId();
    if (writer.empty()) {
        GetEngine().GetLog().Write("Custom cards: no writer id yet, the card is not sent");
        co_return;
    }
    const std::string language = GetEngine().GetLocalization().LanguageName();
    SetActive(addHint, false);
    inserting = true;
    Waiting::ShowWaiting(nullptr);
    const auto answer = co_await net::InsertCard(net::ContentServer(GetEngine()),
                                                 net::InsertCustomStatement(writer, language, text));
    Waiting::HideWaiting();
    inserting = false;
    if (!answer.id) {
        // Not stored: the add screen stays open with the typed text for
        // another try, and the notice says why.
        ShowWriteFailure(answer.answered ? net::WriteFailure::Refused : answer.failure);
        co_return;
    }
    ShowChalenge(std::make_shared<CustomChallenge>(
        CustomChallenge{.id = *answer.id, .content = text, .language = language, .ison = 1}));
    // The new card is the last entry: bring it into view.
    for (Object* up = parent ? parent->Parent() : nullptr; up; up = up->Parent()) {
        if (auto* scroll = up->GetComponent<engine::ScrollView>()) {
            scroll->SetPosition(0);
            break;
        }
    }
    DiscardNew();
}

void CustomChallengeManager::DiscardNew() {
    if (auto* input = Field(field)) {
        input->EndEdit();
        input->SetText("");
    }
    SetActive(addHint, false);
    SetActive(ScreenAdd, false);
    Waiting::HideWaiting();
}

void CustomChallengeManager::Back() {
    Owner().Destroy();
}

void CustomChallengeManager::ShowNotice(std::string_view term, float seconds) {
    engine::Text* label = notice ? notice->GetComponentInChildren<engine::Text>() : nullptr;
    if (!label) return;
    label->SetText(GetEngine().GetLocalization().Text(term));
    SetActive(notice, true);
    noticeLeft = seconds > 0 ? seconds : noticeSeconds;
}

void CustomChallengeManager::ShowWriteFailure(net::WriteFailure failure) {
    std::string_view term;
    switch (failure) {
        case net::WriteFailure::None:
            return;
        case net::WriteFailure::NoConnection:
            term = "Editor/WriteOffline";
            break;
        case net::WriteFailure::TimedOut:
            term = "Editor/WriteTimeout";
            break;
        case net::WriteFailure::Refused:
            term = "Editor/WriteRefused";
            break;
        case net::WriteFailure::CardLimit:
            term = "Editor/WriteLimit";
            break;
        case net::WriteFailure::TooFast:
            term = "Editor/WriteTooFast";
            break;
        case net::WriteFailure::Full:
            term = "Editor/WriteFull";
            break;
    }
    // Longer than a hint: the player reads what went wrong, and what to do.
    ShowNotice(term, 2 * noticeSeconds);
}

// "n/240" under a field, and the limit said in words once it is reached.
void CustomChallengeManager::ShowCounter(const engine::ObjectRef& counter, const engine::InputField* input,
                                         size_t& shown) {
    engine::Text* label = Label(counter);
    if (!label || !input) return;
    const size_t count = engine::CountCharacters(input->GetText());
    if (count == shown) return;
    shown = count;
    if (count >= custom::kCardCharacterLimit) {
        std::string text = GetEngine().GetLocalization().Text("Editor/LimitReached");
        const std::string placeholder = "{limit}";
        if (auto at = text.find(placeholder); at != std::string::npos)
            text.replace(at, placeholder.size(), std::to_string(custom::kCardCharacterLimit));
        label->SetText(std::move(text));
        label->SetColor(kLimitColor);
    } else {
        label->SetText(std::to_string(count) + "/" + std::to_string(custom::kCardCharacterLimit));
        label->SetColor(kCounterColor);
    }
}

void CustomChallengeManager::FitToWindow() {
    if (!frame) return;
    const engine::Vec2 canvas = GetEngine().GetScreen().CanvasSize();
    if (canvas.x == fittedFor.x && canvas.y == fittedFor.y) return;
    fittedFor = canvas;
    engine::Transform& t = frame->GetTransform();
    t.anchoredPosition = {0, 0};
    t.pivot = {0.5f, 0.5f};
    if (canvas.y >= engine::Screen::ReferenceHeight) {
        t.anchorMin = {0, 0};
        t.anchorMax = {1, 1};
        t.sizeDelta = {0, 0};
        t.localScale = {1, 1, 1};
        return;
    }
    t.anchorMin = t.anchorMax = {0.5f, 0.5f};
    if (canvas.x > canvas.y) {
        // Landscape: the frame is laid out a phone's width high and as wide
        // as the window, so its type and targets keep a phone's size; its
        // parts fold into columns side by side (FoldInLandscape).
        const float scale = canvas.y / engine::Screen::ReferenceWidth;
        t.sizeDelta = {canvas.x / scale, engine::Screen::ReferenceWidth};
        t.localScale = {scale, scale, 1};
        return;
    }
    const float scale = canvas.y / engine::Screen::ReferenceHeight;
    t.sizeDelta = {engine::Screen::ReferenceWidth, engine::Screen::ReferenceHeight};
    t.localScale = {scale, scale, 1};
}

void CustomChallengeManager::Update(float deltaSeconds) {
    FitToWindow();
    ShowCounter(addCounter, Field(field), addShown);
    ShowCounter(editCounter, Field(editField), editShown);
    // "Can't be blank" is about the text that was sent; typing answers it.
    if (addHint && addHint->ActiveSelf()) {
        if (const auto* input = Field(field); input && !custom::IsBlank(input->GetText()))
            SetActive(addHint, false);
    }
    if (noticeLeft > 0) {
        noticeLeft -= deltaSeconds;
        if (noticeLeft <= 0) SetActive(notice, false);
    }
}

// The back key closes the innermost thing open.
void CustomChallengeManager::BackKeyPressed() {
    if (ScreenAdd && ScreenAdd->ActiveSelf()) {
        DiscardNew();
    } else if (editing) {
        if (auto* input = Field(editField)) input->EndEdit();
        if (editing) FinishEditing(editing, *editingEntry);
    } else {
        Back();
    }
}

void CustomChallengeManager::OnDestroyed() {
    // An insert still on its way dies with the editor; its overlay must not
    // stay over the pack screen.
    if (inserting) Waiting::HideWaiting();
    inserting = false;
    // Answers of writes still on their way find the editor gone.
    alive.reset();
}
