// The custom card editor: a panel over the pack screen that lists every card
// this device has written (in every language), and adds, edits, switches on
// and off and deletes them on the content server. Nothing is kept on the
// device: each opening reloads the list, and the entries are the only copy.
//
// The pack screen clones templates/CustomEditor; Back removes it again.
// Entries are clones of rectEntry named "Own_" + id, each bound to its own
// record. One edit field serves every entry, so starting to edit a card
// first ends the edit of the one before.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/data/CustomChallenge.h"
#include "app/net/Answers.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/task/Task.h"

namespace engine {
class InputField;
class Object;
class Text;
}  // namespace engine

class CustomChallengeManager : public engine::Component {
public:
    static constexpr const char* TypeName = "CustomChallengeManager";
    static void DescribeFields(engine::FieldList<CustomChallengeManager>& f) {
        f.Add("parent", &CustomChallengeManager::parent);
        f.Add("rectEntry", &CustomChallengeManager::rectEntry);
        f.Add("ScreenAdd", &CustomChallengeManager::ScreenAdd);
        f.Add("field", &CustomChallengeManager::field);
        f.Add("editScreen", &CustomChallengeManager::editScreen);
        f.Add("editField", &CustomChallengeManager::editField);
        f.Add("backButton", &CustomChallengeManager::backButton);
        f.Add("addButton", &CustomChallengeManager::addButton);
        f.Add("doneButton", &CustomChallengeManager::doneButton);
        f.Add("addCounter", &CustomChallengeManager::addCounter);
        f.Add("editCounter", &CustomChallengeManager::editCounter);
        f.Add("addHint", &CustomChallengeManager::addHint);
        f.Add("notice", &CustomChallengeManager::notice);
        f.Add("frame", &CustomChallengeManager::frame);
        f.Add("noticeSeconds", &CustomChallengeManager::noticeSeconds);
    }

    // A card entry's record: the entry's buttons share it, so a switch or an
    // edit is seen by the entry's later taps.
    using Record = std::shared_ptr<CustomChallengeClass::CustomChallenge>;

    // Runs the editor list fetch and adds an entry per card, in the
    // server's order. A failed fetch or an empty or unreadable answer adds
    // nothing and says nothing.
    engine::Task Loading();
    // Adds the entry of q as the last one in the list.
    void ShowChalenge(Record q);
    // Flips q between on and off on its entry and posts the change; a
    // change the server did not take flips back, with a notice saying why.
    void SwitchOnOff(const Record& q, engine::Object& entry);
    // Starts editing q's text in the shared edit field (ending any other edit).
    void EditCustomChallenge(const Record& q, engine::Object& r);
    // Ends the edit: posts the new text and shows it on r. A blank text is
    // not posted: the card keeps its text and a hint says so. When the server
    // does not take the text, the entry shows its old text again and the
    // edit field opens once more with the typed one, with a notice.
    void FinishEditing(const Record& q, engine::Object& r);
    // Posts the delete and hides the entry at once; the entry goes once the
    // server took the delete and comes back (with a notice) when it did not.
    void RemoveChallenge(const Record& q);
    // Opens the add screen with the new-card field focused.
    void ClickAddChallenge();
    // Inserts the typed card; the add screen closes when the server answered
    // with the new id. Otherwise it stays open with the typed text and a
    // notice says why (no connection, a time-out, a refusal and its reason).
    // An empty or blank field sends nothing.
    engine::Task ValidQuestion();
    // Clears and closes the add screen.
    void DiscardNew();
    // Closes the editor.
    void Back();
    // Escape or the back key: closes the add screen, ends an edit, or else
    // closes the editor.
    void BackKeyPressed();

    // For tests and the window: whether an edit or an insert is under way.
    bool IsEditing() const { return editing != nullptr; }
    bool IsInserting() const { return inserting; }

    void Created() override;
    void Started() override;
    void Update(float deltaSeconds) override;
    void OnDestroyed() override;

private:
    engine::InputField* Field(const engine::ObjectRef& ref) const;
    engine::Text* Label(const engine::ObjectRef& ref) const;
    void ShowState(engine::Object& entry, bool on) const;
    void ShowNotice(std::string_view term, float seconds = 0);
    void ShowWriteFailure(net::WriteFailure failure);
    // The card's entry, hidden or not; none once it is being removed.
    engine::Object* EntryOf(int id) const;
    void ShowCounter(const engine::ObjectRef& counter, const engine::InputField* input, size_t& shown);
    void StopEditing();
    void FitToWindow();

    engine::ObjectRef parent;
    engine::TemplateRef rectEntry;
    engine::ObjectRef ScreenAdd;
    engine::ObjectRef field;
    engine::ObjectRef editScreen;
    engine::ObjectRef editField;
    engine::ObjectRef backButton;
    engine::ObjectRef addButton;
    engine::ObjectRef doneButton;
    engine::ObjectRef addCounter;
    engine::ObjectRef editCounter;
    engine::ObjectRef addHint;
    engine::ObjectRef notice;
    // Everything but the full-window cover: on a canvas shorter than the
    // portrait reference (landscape windows, tablets) it keeps the portrait
    // shape, scaled down and centred, so nothing leaves the window.
    engine::ObjectRef frame;
    float noticeSeconds = 3;

    // The card whose text the edit field holds, and its entry.
    Record editing;
    engine::Object* editingEntry = nullptr;
    bool inserting = false;
    float noticeLeft = 0;
    // Answers of writes arrive from posts that belong to no screen; they
    // look through this whether the editor is still there.
    std::shared_ptr<const bool> alive = std::make_shared<const bool>(true);
    engine::Vec2 fittedFor{-1, -1};
    // Characters the counters last showed (npos: not yet shown).
    size_t addShown = static_cast<size_t>(-1);
    size_t editShown = static_cast<size_t>(-1);
};
