// Editing always happens at the end of the text: typed characters are
// appended and backspace removes the last character, never half of one.
#include "engine/ui/InputField.h"

#include <cmath>

#include "base/Text.h"
#include "engine/core/Object.h"
#include "engine/input/Input.h"
#include "engine/render/DrawList.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"

namespace engine {

namespace {

// Length of each half of the blink: the caret shows for this long, then hides for as long.
constexpr float kBlinkSeconds = 0.5f;

}  // namespace

// An object named by textObject wins even if it has no Text; the child is searched only when none
// is named.
Text* InputField::Label() const {
    if (textObject.target) return textObject.target->GetComponent<Text>();
    if (Object* child = Owner().Find("Text")) return child->GetComponent<Text>();
    return nullptr;
}

void InputField::SetText(std::string value) {
    if (characterLimit > 0 && base::CountUtf8Characters(value) > static_cast<size_t>(characterLimit)) {
        value = std::string(base::Utf8Prefix(value, static_cast<size_t>(characterLimit)));
    }
    text = std::move(value);
    Show();
}

void InputField::Focus() {
    if (!interactable || focused) return;
    if (HasWorld()) {
        Service<Input>().SetFocus(this);  // calls OnFocusChanged(true)
    } else {
        // Without a world there is no input system to report the change, so the field switches its
        // own state.
        OnFocusChanged(true);
    }
}

void InputField::EndEdit() {
    if (!focused) return;
    if (HasWorld()) {
        Service<Input>().SetFocus(nullptr);  // calls OnFocusChanged(false)
    }
    // Covers a field without a world. When SetFocus has already called back, focused is false here
    // and the listeners do not run a second time.
    if (focused) OnFocusChanged(false);
}

void InputField::OnFocusChanged(bool hasFocus) {
    // Repeated reports of the same state stop here, so listeners run once per edit. As focused
    // changes before they run, a listener that calls EndEdit returns at once.
    if (hasFocus == focused) return;
    focused = hasFocus;
    // Restarting the blink makes the caret visible immediately; typing and backspace do the same.
    blink = 0;
    Show();
    if (focused) return;
    // Leaving the field ends the edit as return does. Every listener hears
    // the text as edited, even when one of them changes the field.
    const std::string edited = text;
    listeners.Run(edited);
}

void InputField::OnTextInput(std::string_view utf8) {
    Type(utf8);
}

void InputField::OnKeyDown(std::string_view key) {
    if (key == "backspace") {
        Backspace();
    } else if (key == "return") {
        EndEdit();
    }
}

void InputField::Type(std::string_view utf8) {
    if (!focused) return;
    std::string_view accepted = utf8;
    if (characterLimit > 0) {
        const size_t have = base::CountUtf8Characters(text);
        // With a limit of 5 and 3 characters present, room is 2. The comparison comes first
        // because the subtraction is unsigned and would wrap to a huge number if the text were
        // already over the limit.
        const size_t room = have >= static_cast<size_t>(characterLimit) ? 0 : characterLimit - have;
        accepted = base::Utf8Prefix(utf8, room);
    }
    // Line breaks end nothing here and are not part of a one-line text.
    for (char c : accepted) {
        // Testing single bytes cannot split a character: every byte of a multi-byte UTF-8 sequence
        // is 0x80 or above, so none equals a line break.
        if (c != '\n' && c != '\r') text += c;
    }
    blink = 0;
    Show();
}

void InputField::Backspace() {
    if (!focused || text.empty()) return;
    // Erasing from the offset where the last character starts removes all its bytes.
    text.erase(base::Utf8LastCharacter(text));
    blink = 0;
    Show();
}

void InputField::AddEndEditListener(std::function<void(const std::string&)> listener) {
    listeners.Add(std::move(listener));
}

void InputField::RemoveAllEndEditListeners() {
    listeners.Clear();
}

void InputField::Created() {
    SetText(text);  // applies the limit to the layout's text
}

void InputField::Show() {
    // The label is written only when the text differs from what it was last given. shownOnce is
    // needed because shown starts empty: an empty text would otherwise look already shown and
    // leave the label's laid-out text standing.
    if (Text* label = Label(); label && (!shownOnce || shown != text)) {
        label->SetText(text);
        shown = text;
        shownOnce = true;
    }
    Object* hint = placeholder.target ? placeholder.target : Owner().Find("Placeholder");
    // The placeholder is active exactly while the text is empty, and is switched only on a
    // difference because Update comes through here every frame.
    if (hint && hint->ActiveSelf() != text.empty()) hint->SetActive(text.empty());
}

void InputField::Update(float deltaSeconds) {
    blink += deltaSeconds;
    Show();
}

void InputField::OnDestroyed() {
    if (focused && HasWorld()) {
        // Cleared before the focus is released, so a resulting OnFocusChanged(false) returns early
        // and no end-of-edit listener runs for a field being destroyed.
        focused = false;
        Service<Input>().SetFocus(nullptr);
    }
}

void InputField::OnPointerUp(Vec2 screen, bool sameTarget) {
    (void)screen;
    if (sameTarget) Focus();
}

void InputField::Draw(DrawList& draw) const {
    // With half a second per phase, a blink of 1.2 leaves 0.2 and shows the caret, while 1.7
    // leaves 0.7 and hides it.
    if (!focused || std::fmod(blink, 2 * kBlinkSeconds) >= kBlinkSeconds) return;
    const Text* label = Label();
    if (!label || !label->Owner().ActiveInHierarchy()) return;
    // The caret: a thin bar after the last character, in the label's colour.
    const Transform& t = label->Owner().GetTransform();
    const float scale = CanvasScale(*this);
    const Vec2 size = t.RectSize();
    // The label's line positions are compared with this scaled box, not with the unscaled
    // rectangle, so that dividing by it gives shares of the rectangle.
    const Vec2 box{size.x * scale, size.y * scale};
    if (box.x <= 0 || box.y <= 0) return;
    const TextLayout& layout = label->CurrentLayout();
    const TextStyle style = label->Style();
    float x = 0;
    float y = 0;
    // Fallback caret height, used when the layout has no lines or reports no line height.
    float h = static_cast<float>(style.pixelSize) * 1.15f;
    if (!layout.lines.empty()) {
        const TextLine& last = layout.lines.back();
        x = last.x + last.width;
        y = last.y;
        h = layout.lineHeight > 0 ? layout.lineHeight : h;
    } else {
        // Without lines there is no last character to follow, so the caret stands where the
        // alignment would start the text.
        switch (style.align) {
            case TextAlign::Left:
                x = 0;
                break;
            case TextAlign::Center:
                x = box.x / 2;
                break;
            case TextAlign::Right:
                x = box.x;
                break;
        }
        switch (style.verticalAlign) {
            case TextVerticalAlign::Top:
                y = 0;
                break;
            case TextVerticalAlign::Middle:
                y = (box.y - h) / 2;
                break;
            case TextVerticalAlign::Bottom:
                y = box.y - h;
                break;
        }
    }
    // Two layout units wide, rounded to whole units and never below 1: a scale of 1.6 gives 3, and
    // 0.2 gives 1.
    const float width = std::max(1.0f, std::round(scale * 2));
    // SubQuad takes shares of the quad, so the caret follows the label's rotation and scale. With
    // x at 99 in a box 200 wide, the left edge lies at 0.5.
    const Rect fraction{(x + 1) / box.x, y / box.y, width / box.x, h / box.y};
    draw.AddQuad(DrawList::SubQuad(t.WorldQuad(), fraction), nullptr, label->GetColor());
}

}  // namespace engine
