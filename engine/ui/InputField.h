// A one-line text field. A tap gives it the input focus; while focused it
// takes typed UTF-8 text, backspace removes the last character and return
// ends the edit. Losing the focus (a tap elsewhere, another field taking
// it) ends the edit too. End-of-edit listeners receive the text.
//
// The field shows its text through the Text of its child "Text" (or the
// object named by textObject) and shows the child "Placeholder" (or the
// object named by placeholder) while the text is empty.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/Text.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/ui/Listeners.h"

namespace engine {

class Text;

class InputField : public Component {
public:
    static constexpr const char* TypeName = "InputField";
    static void DescribeFields(FieldList<InputField>& f) {
        f.Add("text", &InputField::text);
        f.Add("characterLimit", &InputField::characterLimit);
        f.Add("textObject", &InputField::textObject);
        f.Add("placeholder", &InputField::placeholder);
        f.Add("interactable", &InputField::interactable);
    }

    const std::string& GetText() const { return text; }
    // Replaces the text (cut to the character limit); no listener runs.
    void SetText(std::string value);

    // 0: no limit. Counted in characters, not bytes.
    int GetCharacterLimit() const { return characterLimit; }
    void SetCharacterLimit(int value) { characterLimit = value; }

    bool IsInteractable() const { return interactable; }
    void SetInteractable(bool value) { interactable = value; }

    // Takes the input focus (as a tap does); editing starts.
    void Focus();
    bool IsFocused() const { return focused; }
    // Ends the edit as return does: the focus goes and listeners run.
    void EndEdit();

    void AddEndEditListener(std::function<void(const std::string&)> listener);
    void RemoveAllEndEditListeners();

    // Typing, as the input system hands it over while the field has the focus.
    void Type(std::string_view utf8);
    void Backspace();

    void Created() override;
    void Update(float deltaSeconds) override;
    void OnDestroyed() override;
    void Draw(DrawList& draw) const override;
    bool IsPointerTarget() const override { return true; }
    void OnPointerUp(Vec2 screen, bool sameTarget) override;
    void OnFocusChanged(bool hasFocus) override;
    void OnTextInput(std::string_view utf8) override;
    void OnKeyDown(std::string_view key) override;

private:
    void Show();
    Text* Label() const;

    std::string text;
    int characterLimit = 0;
    ObjectRef textObject;
    ObjectRef placeholder;
    bool interactable = true;

    Listeners<const std::string&> listeners;
    bool focused = false;
    float blink = 0;
    std::string shown;
    bool shownOnce = false;
};

// Characters (code points) in a UTF-8 text, as the character limit counts
// them; bytes that start no sequence count as one each.
inline size_t CountCharacters(std::string_view utf8) {
    return base::CountUtf8Characters(utf8);
}

}  // namespace engine
