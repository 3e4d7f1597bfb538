// Pointer routing with the rotation-aware hit test, keys and text focus.
#include "engine/input/Input.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"

namespace engine {
namespace {

// One target component is enough to make the whole object a target; its other components are then
// skipped by ForTargets.
bool IsTarget(const Object& object) {
    for (const auto& c : object.Components()) {
        if (c->IsPointerTarget()) return true;
    }
    return false;
}

bool WantsDrag(const Object& object) {
    for (const auto& c : object.Components()) {
        if (c->WantsPointerDrag()) return true;
    }
    return false;
}

bool Clips(const Object& object) {
    for (const auto& c : object.Components()) {
        if (c->ClipsPointerToRect()) return true;
    }
    return false;
}

// Tree order, so the last hit found is the topmost.
void HitWalk(Object& object, Vec2 p, Object*& hit) {
    // An inactive or dying object hides its whole subtree. Its own flag is enough here, because
    // the walk comes down from the root and has already passed every ancestor.
    if (!object.ActiveSelf() || object.IsDestroyPending()) return;
    const Transform& t = object.GetTransform();
    const bool inside = t.ContainsScreenPoint(p);
    if (inside && IsTarget(object)) hit = &object;
    // Only a clipping object cuts off its children outside its rectangle. Children of any other
    // object may stick out beyond it and still be hit, so the walk goes on.
    if (!inside && Clips(object)) return;
    for (size_t i = 0; i < object.ChildCount(); ++i) HitWalk(*object.Child(i), p, hit);
}

template <typename F>
void ForTargets(Object& object, F&& each) {
    for (const auto& c : object.Components()) {
        if (c->IsPointerTarget()) each(*c);
    }
}

template <typename F>
void ForDragTakers(Object& object, F&& each) {
    for (const auto& c : object.Components()) {
        if (c->WantsPointerDrag()) each(*c);
    }
}

float Distance(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

Input::Input(SceneManager& scenes) : scenes(scenes) {}

// Like the other feeding methods, this only queues the event. Nothing reaches a component before
// Dispatch, which handles the events in the order they were fed.
void Input::PointerDown(Vec2 screen) {
    queue.push_back({Event::Kind::Down, screen, {}});
}
void Input::PointerMove(Vec2 screen) {
    queue.push_back({Event::Kind::Move, screen, {}});
}
void Input::PointerUp(Vec2 screen) {
    queue.push_back({Event::Kind::Up, screen, {}});
}
void Input::KeyDown(std::string key) {
    queue.push_back({Event::Kind::Key, {}, std::move(key)});
}
void Input::TextInput(std::string utf8) {
    queue.push_back({Event::Kind::Text, {}, std::move(utf8)});
}

void Input::FingerDown(std::int64_t finger, Vec2 screen) {
    queue.push_back({Event::Kind::FingerDown, screen, {}, 0, finger});
}
void Input::FingerMove(std::int64_t finger, Vec2 screen) {
    queue.push_back({Event::Kind::FingerMove, screen, {}, 0, finger});
}
void Input::FingerUp(std::int64_t finger, Vec2 screen) {
    queue.push_back({Event::Kind::FingerUp, screen, {}, 0, finger});
}

void Input::Wheel(Vec2 screen, float notches) {
    queue.push_back({Event::Kind::Wheel, screen, {}, notches});
}

void Input::Tap(Vec2 screen) {
    PointerDown(screen);
    PointerUp(screen);
}

void Input::TapObject(const Object& object) {
    Tap(object.GetTransform().WorldCenter());
}

// Each position is worked out from the start, not added to the last one, so the final move lands
// on from plus delta. With 8 steps and a delta of -300 the moves are at -37.5, -75 and so on to
// -300. Without a callback all the events fall into one frame.
void Input::Drag(Vec2 from, Vec2 delta, int steps, const std::function<void()>& betweenMoves) {
    PointerDown(from);
    if (steps < 1) steps = 1;
    for (int i = 1; i <= steps; ++i) {
        if (betweenMoves) betweenMoves();
        const float f = static_cast<float>(i) / static_cast<float>(steps);
        PointerMove({from.x + delta.x * f, from.y + delta.y * f});
    }
    if (betweenMoves) betweenMoves();
    PointerUp({from.x + delta.x, from.y + delta.y});
}

// The list is emptied by BeginFrame and filled during Dispatch, so a key reads as pressed from its
// handling until the next frame begins, whether or not a component had the focus.
bool Input::KeyPressed(std::string_view key) const {
    for (const auto& k : keysThisFrame) {
        if (k == key) return true;
    }
    return false;
}

Object* Input::HitTest(Vec2 screen) const {
    Object* hit = nullptr;
    scenes.ForEachRoot([&](Object& root) { HitWalk(root, screen, hit); });
    return hit;
}

void Input::SetFocus(Component* component) {
    // Setting the present holder again tells nobody. Null is allowed and takes the focus away.
    if (component == focused) return;
    Component* old = focused;
    // Changed before the old holder is told, so a handler that looks at the focus or moves it on
    // works with the new state.
    focused = component;
    if (old) old->OnFocusChanged(false);
    // The old holder may have moved the focus on while it was told.
    if (focused == component && component) component->OnFocusChanged(true);
    // Reports the focus as it stands after the handlers, which may differ from what was asked for.
    if (textInputListener) textInputListener(focused != nullptr);
}

void Input::BeginFrame(float deltaSeconds) {
    // Time is the sum of the frame lengths, not wall time, so the close guard runs out at the same
    // frame in a test and can be skipped with one long frame.
    clock += static_cast<double>(deltaSeconds);
    keysThisFrame.clear();
}

void Input::Dispatch() {
    // Handlers may feed more events (a test's helper); those wait for the
    // next frame.
    handling.clear();
    // Takes the whole batch at once, so events fed by a handler go into the emptied queue and do
    // not disturb the loop.
    handling.swap(queue);
    for (const Event& e : handling) {
        switch (e.kind) {
            case Event::Kind::Down:
                HandleDown(e.position);
                break;
            case Event::Kind::Move:
                HandleMove(e.position);
                break;
            case Event::Kind::Up:
                HandleUp(e.position);
                break;
            case Event::Kind::Key:
                HandleKey(e.text);
                break;
            case Event::Kind::Text:
                // Text that arrives while nothing has the focus is dropped.
                if (focused) focused->OnTextInput(e.text);
                break;
            case Event::Kind::Wheel:
                HandleWheel(e.position, e.notches);
                break;
            case Event::Kind::FingerDown:
                HandleFingerDown(e.finger, e.position);
                break;
            case Event::Kind::FingerMove:
                HandleFingerMove(e.finger, e.position);
                break;
            case Event::Kind::FingerUp:
                HandleFingerUp(e.finger, e.position);
                break;
        }
    }
    handling.clear();
}

void Input::HandleDown(Vec2 p) {
    pointer = p;
    if (held) return;  // one pointer at a time
    held = true;
    pressedAt = lastAt = p;
    dragOwner = nullptr;
    // Returns before the focus is touched, so a press swallowed by the guard does not end an edit
    // either.
    if (GuardsAfterClose()) {
        pressed = nullptr;  // held with no target: its drag and release go nowhere
        return;
    }
    pressed = HitTest(p);
    // Pressing anywhere but on the focused object ends its edit. This comes before the press is
    // delivered, so that a newly pressed field can take the focus for itself.
    if (focused && (!pressed || &focused->Owner() != pressed)) SetFocus(nullptr);
    // Tested again because the focus handlers above may have led to Forget, which clears pressed.
    if (pressed) ForTargets(*pressed, [p](Component& c) { c.OnPointerDown(p); });
}

void Input::HandleMove(Vec2 p) {
    pointer = p;
    if (!held) return;
    const Vec2 delta{p.x - lastAt.x, p.y - lastAt.y};
    // Updated even when the move goes to nobody, so each delta covers only the way since the
    // previous move.
    lastAt = p;
    if (dragOwner) {
        ForDragTakers(*dragOwner, [&](Component& c) { c.OnPointerDrag(p, delta); });
        return;
    }
    if (!pressed) return;
    // An object that takes drags itself gets every move at once, with no threshold to cross.
    if (WantsDrag(*pressed)) {
        ForTargets(*pressed, [&](Component& c) { c.OnPointerDrag(p, delta); });
        return;
    }
    Object* taker = nullptr;
    // The nearest willing ancestor wins, so of two nested lists the inner one scrolls.
    for (Object* up = pressed->Parent(); up; up = up->Parent()) {
        if (up->ActiveInHierarchy() && !up->IsDestroyPending() && WantsDrag(*up)) {
            taker = up;
            break;
        }
    }
    if (!taker) {
        ForTargets(*pressed, [&](Component& c) { c.OnPointerDrag(p, delta); });
        return;
    }
    // Until then the moves are kept from both objects, so a slightly shaky finger still makes a
    // tap.
    if (Distance(p, pressedAt) < DragThreshold) return;
    // The drag belongs to the ancestor from here on; the press ends as no tap.
    Object* was = pressed;
    pressed = nullptr;
    dragOwner = taker;
    ForTargets(*was, [p](Component& c) { c.OnPointerUp(p, false); });
    const Vec2 start = pressedAt;
    // Measured from the press, because lastAt has moved on with the withheld moves. Suppose the
    // press was at (100, 200) and the threshold is crossed at (100, 230): the ancestor gets a
    // press at the first point and then a drag of (0, 30), so no distance is lost.
    const Vec2 moved{p.x - start.x, p.y - start.y};
    ForDragTakers(*taker, [&](Component& c) {
        c.OnPointerDown(start);
        c.OnPointerDrag(p, moved);
    });
}

void Input::HandleUp(Vec2 p) {
    pointer = p;
    if (!held) return;
    // The state is cleared before any handler is called, so handlers find the press already over.
    held = false;
    if (dragOwner) {
        Object* owner = dragOwner;
        dragOwner = nullptr;
        ForDragTakers(*owner, [p](Component& c) { c.OnPointerUp(p, false); });
        return;
    }
    Object* was = pressed;
    pressed = nullptr;
    if (!was) return;
    // It is a tap only if the release hits the very object that was pressed. This is worked out
    // before the handlers run, since they may change what lies under the point.
    const bool same = HitTest(p) == was;
    // Marks the object while its handlers run. If it is removed meanwhile, Forget clears the
    // pointer and sets the flag, so the check below never follows a dead pointer.
    tapping = was;
    tappingRemoved = false;
    ForTargets(*was, [&](Component& c) { c.OnPointerUp(p, same); });
    // The listeners may have closed what the tap landed on (or removed it
    // already, in which case Forget has cleared tapping).
    const bool closed =
        tappingRemoved || (tapping && (tapping->IsDestroyPending() || !tapping->ActiveInHierarchy()));
    tapping = nullptr;
    // Only a real tap that closed its own target starts the guard. It keeps the next quick press
    // from landing on whatever the closed screen had covered.
    if (same && closed) guardUntil = clock + CloseGuardSeconds;
}

// Ends the press without a tap. At most one of dragOwner and pressed is set, because HandleMove
// clears pressed when it hands the drag over.
void Input::CancelPress(Vec2 p) {
    if (!held) return;
    held = false;
    if (Object* owner = std::exchange(dragOwner, nullptr)) {
        ForDragTakers(*owner, [p](Component& c) { c.OnPointerUp(p, false); });
    } else if (Object* was = std::exchange(pressed, nullptr)) {
        ForTargets(*was, [p](Component& c) { c.OnPointerUp(p, false); });
    }
}

// Needs at least two fingers in the list. Fingers at (100, 300) and (200, 500) give (150, 400).
Vec2 Input::ScrollPoint() const {
    return {(fingers[0].at.x + fingers[1].at.x) / 2, (fingers[0].at.y + fingers[1].at.y) / 2};
}

void Input::HandleFingerDown(std::int64_t id, Vec2 p) {
    for (const Finger& f : fingers) {
        if (f.id == id) return;  // a repeated press of a finger already down
    }
    // Recorded even if the finger is then ignored, because the gesture ends only when the list is
    // empty again.
    fingers.push_back({id, p});
    if (gestureOver || fingers.size() > 2) return;
    if (fingers.size() == 1) {
        HandleDown(p);
        return;
    }
    // The second finger: the press becomes a scroll of what lies between them.
    CancelPress(fingers[0].at);
    // Set even when nothing there can scroll, so that moves of the two fingers are never taken for
    // a press.
    scrolling = true;
    scrollAt = ScrollPoint();
    scrollOwner = nullptr;
    for (Object* at = HitTest(scrollAt); at; at = at->Parent()) {
        if (at->ActiveInHierarchy() && !at->IsDestroyPending() && WantsDrag(*at)) {
            scrollOwner = at;
            break;
        }
    }
    if (scrollOwner) ForDragTakers(*scrollOwner, [this](Component& c) { c.OnPointerDown(scrollAt); });
}

void Input::HandleFingerMove(std::int64_t id, Vec2 p) {
    std::size_t index = 0;
    while (index < fingers.size() && fingers[index].id != id) ++index;
    if (index == fingers.size()) return;
    fingers[index].at = p;
    if (gestureOver) return;
    if (!scrolling) {
        // Before a second finger comes down, the first one acts as the ordinary pointer.
        if (index == 0) HandleMove(p);
        return;
    }
    // A third finger has no part in the midpoint and does not scroll.
    if (index > 1) return;
    const Vec2 now = ScrollPoint();
    // One finger moving by 20 while the other rests shifts the midpoint, and so the scroll, by 10.
    const Vec2 delta{now.x - scrollAt.x, now.y - scrollAt.y};
    scrollAt = now;
    if (scrollOwner) ForDragTakers(*scrollOwner, [&](Component& c) { c.OnPointerDrag(now, delta); });
}

void Input::HandleFingerUp(std::int64_t id, Vec2 p) {
    std::size_t index = 0;
    while (index < fingers.size() && fingers[index].id != id) ++index;
    if (index == fingers.size()) return;
    fingers[index].at = p;
    if (!gestureOver) {
        if (scrolling && index <= 1) {
            if (Object* owner = std::exchange(scrollOwner, nullptr)) {
                // Both fingers must still be in the list here, which is why the lifted one is
                // erased only at the end.
                const Vec2 at = ScrollPoint();
                ForDragTakers(*owner, [at](Component& c) { c.OnPointerUp(at, false); });
            }
            scrolling = false;
            // The finger left on the screen must not turn into a press, so everything is ignored
            // until the last one is lifted.
            gestureOver = true;
        } else if (!scrolling && index == 0) {
            HandleUp(p);
            gestureOver = true;  // any finger still down stays out of it
        }
    }
    fingers.erase(fingers.begin() + static_cast<std::ptrdiff_t>(index));
    if (fingers.empty()) gestureOver = false;
}

void Input::HandleKey(const std::string& key) {
    // Recorded before the focused component is told, so its handler already sees the key in
    // KeyPressed.
    keysThisFrame.push_back(key);
    if (focused) focused->OnKeyDown(key);
}

// Drops every pointer to an object that is going away, so later events cannot reach it. A press on
// it stays held, and its remaining moves and release then go nowhere.
void Input::Forget(const Object& object) {
    if (tapping == &object) {
        tapping = nullptr;
        tappingRemoved = true;
    }
    if (pressed == &object) pressed = nullptr;
    if (dragOwner == &object) dragOwner = nullptr;
    if (scrollOwner == &object) scrollOwner = nullptr;
    if (focused && &focused->Owner() == &object) {
        // Cleared directly and not through SetFocus, so the departing component is not called;
        // only the listener hears that text input has ended.
        focused = nullptr;
        if (textInputListener) textInputListener(false);
    }
}

void Input::HandleWheel(Vec2 p, float notches) {
    if (held) return;  // a finger or button on the screen owns the pointer
    for (Object* at = HitTest(p); at; at = at->Parent()) {
        if (!at->ActiveInHierarchy() || at->IsDestroyPending()) return;
        for (const auto& c : at->Components()) {
            // The first component that accepts the wheel ends the search. If none does, the turn
            // passes up to the parent, so a wheel over a button can still scroll the list around
            // it.
            if (c->OnScrollWheel(notches)) return;
        }
    }
}

}  // namespace engine
