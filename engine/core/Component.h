// Behaviour attached to an object. The engine calls the hooks in a fixed
// order: Created for every object of a loaded scene or cloned template (tree
// order), then Started for all of them, before the first frame in which they
// are updated; Update once per frame while the object is active; OnDestroyed
// when the object is removed or its scene unloads.
#pragma once

#include <string_view>

#include "engine/core/Math.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/task/Task.h"

namespace engine {

class DrawList;
class Engine;
class Object;

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Object& Owner() const { return *owner; }
    // The composition root that runs this component's scene, for the game's
    // components (engine/Engine.h); the engine's own layers reach what they
    // need through Service instead.
    Engine& GetEngine() const;
    // A service of the scene by type (SceneManager::GetServices).
    template <typename T>
    T& Service() const;
    // Whether the owner belongs to a scene manager (Object::World), so
    // services can be asked.
    bool HasWorld() const;

    virtual void Created() {}
    virtual void Started() {}
    virtual void Update(float deltaSeconds) { (void)deltaSeconds; }
    virtual void OnDestroyed() {}

    // Drawing: called in tree order for active objects; later draws cover
    // earlier ones.
    virtual void Draw(DrawList& draw) const { (void)draw; }

    // Pointer input. The input system sends a press to the topmost active
    // object under the pointer that has a component answering true here
    // (buttons, fields, scroll views, and panels that cover what lies below).
    virtual bool IsPointerTarget() const { return false; }
    virtual void OnPointerDown(Vec2 screen) { (void)screen; }
    virtual void OnPointerDrag(Vec2 screen, Vec2 delta) {
        (void)screen;
        (void)delta;
    }
    // sameTarget: the release is over the object that took the press, which
    // makes the press and release a tap.
    virtual void OnPointerUp(Vec2 screen, bool sameTarget) {
        (void)screen;
        (void)sameTarget;
    }
    // Whether this component takes drags. A press on an object none of whose
    // components wants drags hands its drag, once the pointer has moved past
    // a small threshold, to the nearest active ancestor with a component that
    // does (a scroll view under a button); the press then ends as no tap.
    // Without such an ancestor the pressed object gets the drags itself.
    virtual bool WantsPointerDrag() const { return false; }
    // A mouse wheel turned over this object or its descendants, in notches
    // (positive: away from the user, to see what lies above). Returns whether
    // it was used; if not, the nearest ancestor that uses it gets it.
    virtual bool OnScrollWheel(float notches) {
        (void)notches;
        return false;
    }
    // Whether points outside this object's rectangle miss its descendants
    // (a scroll view's viewport, which also clips their drawing).
    virtual bool ClipsPointerToRect() const { return false; }

    // Keyboard focus (Input::SetFocus): the focused component receives typed
    // text and the key presses of the frame (editing keys such as
    // "backspace" and "return" among them).
    virtual void OnFocusChanged(bool focused) { (void)focused; }
    virtual void OnTextInput(std::string_view utf8) { (void)utf8; }
    virtual void OnKeyDown(std::string_view key) { (void)key; }

    // Starts a step-wise task owned by this component's object: it is
    // destroyed, never to resume, when the object is removed. An object
    // already marked for removal gets no task (the task is freed unrun).
    void StartTask(Task task);

    bool HasStarted() const { return started; }
    bool HasBeenCreated() const { return created; }

private:
    const ServiceRegistry& Services() const;

    friend class Object;
    friend class Scene;
    friend class SceneManager;
    Object* owner = nullptr;
    bool created = false;
    bool started = false;
};

template <typename T>
T& Component::Service() const {
    return Services().Get<T>();
}

}  // namespace engine
