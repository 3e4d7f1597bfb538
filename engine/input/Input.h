// Pointer, keyboard and text input. The window backend (and the test
// harness) feed events between frames; the frame loop hands them out in its
// input step, in the order they came.
//
// A press goes to the pointer target: the topmost active object under the
// pointer (later in tree order is on top; the persistent root lies over the
// scene) that has a component answering IsPointerTarget(). Its rectangle is
// hit as drawn, rotation and scale of the whole chain included, and an
// ancestor whose component ClipsPointerToRect() hides its descendants outside
// its own rectangle. So a panel with a pointer-target component covers
// everything below it. Moves while pressed are drags (see
// Component::WantsPointerDrag); the release tells the pressed object whether
// it ended over the same target, which makes a tap.
//
// A tap that closes what it landed on (its target is hidden or removed by
// the tap: a panel's close, a dialog's answer, a scene change) is the end of
// that screen's input: presses for the next CloseGuardSeconds go nowhere,
// with their drags and releases, so the second tap of a double tap, or a tap
// already on its way, never reaches what the panel uncovered.
//
// Fingers: the first finger on the screen is the pointer, so its tap and drag
// are the mouse's. A second finger ends that press as no tap and turns the
// gesture into a scroll: the point midway between the two fingers drags the
// nearest object that takes drags under it (a list), until a finger lifts;
// further fingers are ignored. Nothing else happens until every finger is off
// the screen.
//
// Keys: "key pressed this frame" by name: a printable key is its lower-case
// character ("k", "1", " "); others are "return", "backspace", "delete",
// "escape", "back" (the phone's back button), "tab", "left", "right", "up",
// "down", "home", "end". Text: one focused component receives typed text
// and every key press.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Component;
class Object;
class SceneManager;

class Input {
public:
    // Screen pixels of movement before a press hands its drag to an ancestor.
    static constexpr float DragThreshold = 10;
    // About a double tap's interval.
    static constexpr float CloseGuardSeconds = 0.35f;

    explicit Input(SceneManager& scenes);

    // Feeding, in screen pixels; handled in the next frame's input step.
    void PointerDown(Vec2 screen);
    void PointerMove(Vec2 screen);
    void PointerUp(Vec2 screen);
    void KeyDown(std::string key);
    void TextInput(std::string utf8);
    // A finger, by the id the platform gives it, in screen pixels.
    void FingerDown(std::int64_t finger, Vec2 screen);
    void FingerMove(std::int64_t finger, Vec2 screen);
    void FingerUp(std::int64_t finger, Vec2 screen);
    // The mouse wheel turned by this many notches with the pointer here.
    void Wheel(Vec2 screen, float notches);
    // A press and a release at one point.
    void Tap(Vec2 screen);
    // A tap at the centre of an object as drawn; it lands on whatever is on
    // top there, as a finger's would.
    void TapObject(const Object& object);
    // A press at from, moves in steps to from + delta, and a release. With
    // betweenMoves (a harness stepping a frame), it runs after the press and
    // after every move, so each arrives in a frame of its own.
    void Drag(Vec2 from, Vec2 delta, int steps = 5, const std::function<void()>& betweenMoves = {});

    // Queries for this frame.
    bool KeyPressed(std::string_view key) const;
    Vec2 PointerPosition() const { return pointer; }
    // The object a press at this point would go to.
    Object* HitTest(Vec2 screen) const;

    // Text focus. Giving focus tells the old holder (OnFocusChanged(false))
    // and then the new one. A press on another object takes the focus away.
    void SetFocus(Component* component);
    Component* Focused() const { return focused; }
    // Told whether a component holds the focus (the window turns text input
    // on and off with it).
    void SetTextInputListener(std::function<void(bool)> listener) { textInputListener = std::move(listener); }

    // Whether a press now would be swallowed by the close guard, and for how
    // many seconds more.
    bool GuardsAfterClose() const { return clock < guardUntil; }
    float CloseGuardLeft() const {
        return GuardsAfterClose() ? static_cast<float>(guardUntil - clock) : 0.0f;
    }

    // Frame loop; the frame's duration runs the close guard's clock.
    void BeginFrame(float deltaSeconds);
    void Dispatch();
    // An object that is about to be deleted: it no longer takes the press or
    // the focus.
    void Forget(const Object& object);

private:
    struct Event {
        enum class Kind { Down, Move, Up, Key, Text, Wheel, FingerDown, FingerMove, FingerUp };
        Kind kind;
        Vec2 position;
        std::string text;
        float notches = 0;
        std::int64_t finger = 0;
    };
    struct Finger {
        std::int64_t id;
        Vec2 at;
    };

    void HandleDown(Vec2 p);
    void HandleMove(Vec2 p);
    void HandleUp(Vec2 p);
    void HandleWheel(Vec2 p, float notches);
    void HandleKey(const std::string& key);
    void HandleFingerDown(std::int64_t id, Vec2 p);
    void HandleFingerMove(std::int64_t id, Vec2 p);
    void HandleFingerUp(std::int64_t id, Vec2 p);
    // Ends the pointer's press or drag without a tap.
    void CancelPress(Vec2 p);
    Vec2 ScrollPoint() const;

    SceneManager& scenes;
    std::vector<Event> queue;
    std::vector<Event> handling;
    std::vector<std::string> keysThisFrame;
    Vec2 pointer;
    bool held = false;
    Object* pressed = nullptr;
    Object* dragOwner = nullptr;  // the ancestor that took over the drag
    Vec2 pressedAt;
    Vec2 lastAt;
    Component* focused = nullptr;
    std::function<void(bool)> textInputListener;
    // Fingers on the screen, in the order they landed; the first is the pointer.
    std::vector<Finger> fingers;
    bool scrolling = false;         // two fingers moved the list; until all are up
    bool gestureOver = false;       // a scroll ended: the last fingers do nothing
    Object* scrollOwner = nullptr;  // what the two fingers drag
    Vec2 scrollAt;
    // The close guard: seconds of frames run, until when presses are
    // swallowed, and the target whose tap is being handed out (null once it
    // is removed).
    double clock = 0;
    double guardUntil = -1;
    Object* tapping = nullptr;
    bool tappingRemoved = false;
};

}  // namespace engine
