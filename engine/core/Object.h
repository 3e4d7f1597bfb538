// A named node of a scene: children in order, an active flag, a rectangle
// transform and components. A parent owns its children; objects are neither
// copied nor moved.
#pragma once

#include <cassert>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Transform.h"

namespace engine {

class Component;
class Scene;
class SceneManager;

// Whether SetParent keeps the object where it is on screen.
enum class KeepWorld { Yes, No };

class Object {
public:
    explicit Object(std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& Name() const { return name; }
    void SetName(std::string newName) { name = std::move(newName); }

    Transform& GetTransform() { return transform; }
    const Transform& GetTransform() const { return transform; }

    // Tree.
    Object* Parent() const { return parent; }
    size_t ChildCount() const { return children.size(); }
    Object* Child(size_t index) const { return children[index].get(); }
    // Children found by name, "a/b/c" walking down; nullptr when absent.
    Object* Find(std::string_view path) const;
    // Appends as the last child and returns it. A child added to an object
    // of a running scene is created and started at once, before this returns.
    Object& AddChild(std::unique_ptr<Object> child);
    // Index among the parent's children (0 for a root).
    size_t SiblingIndex() const;
    // Moves this object among its siblings; later siblings draw over earlier
    // ones and are hit first. The index is clamped to the last place.
    void SetSiblingIndex(size_t index);
    // Moves this object under another parent, appended as the last child.
    void SetParent(Object& newParent, KeepWorld keep);
    // Path from the scene root, for messages ("Canvas/safearea/back_btn").
    std::string Path() const;

    // Activation. An inactive object and its subtree are neither updated,
    // drawn nor hit.
    bool ActiveSelf() const { return active; }
    bool ActiveInHierarchy() const;
    void SetActive(bool value);

    // Components, in the order they were added. A component added to an
    // object of a running scene is created and started at once.
    template <typename T, typename... Args>
    T& AddComponent(Args&&... args);
    template <typename T>
    T* GetComponent() const;
    // First component of type T in this object or its descendants.
    template <typename T>
    T* GetComponentInChildren() const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }
    // Adds a component made elsewhere (the layout loader, cloning).
    Component& AttachComponent(std::unique_ptr<Component> component);

    // Removal takes effect at the end of the current frame; until then the
    // object can still be read. Its tasks are destroyed with it.
    void Destroy();
    bool IsDestroyPending() const { return destroyPending; }

    // Objects marked so are kept when another scene is loaded.
    void SetSurvivesSceneChange(bool value) { survivesSceneChange = value; }
    bool SurvivesSceneChange() const { return survivesSceneChange; }

    // The scenes this object lives in; null while it is detached. Setting it
    // sets it for the whole subtree.
    SceneManager* World() const { return world; }
    void SetWorld(SceneManager* value);

    // Whether the object belongs to a running scene (its components have been
    // created), as opposed to a tree still being built.
    bool IsInWorld() const { return inWorld; }

private:
    friend class Scene;
    friend class SceneManager;

    std::string name;
    Transform transform{*this};
    Object* parent = nullptr;
    std::vector<std::unique_ptr<Object>> children;
    std::vector<std::unique_ptr<Component>> components;
    SceneManager* world = nullptr;
    bool active = true;
    bool destroyPending = false;
    bool survivesSceneChange = false;
    bool inWorld = false;
};

}  // namespace engine

#include "engine/core/Component.h"

namespace engine {

template <typename T, typename... Args>
T& Object::AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    AttachComponent(std::move(component));
    return ref;
}

template <typename T>
T* Object::GetComponent() const {
    for (const auto& c : components) {
        if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
    }
    return nullptr;
}

template <typename T>
T* Object::GetComponentInChildren() const {
    if (auto* own = GetComponent<T>()) return own;
    for (const auto& child : children) {
        if (auto* found = child->GetComponentInChildren<T>()) return found;
    }
    return nullptr;
}

}  // namespace engine
