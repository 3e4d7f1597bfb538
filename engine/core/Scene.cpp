// Lifecycle walks over object trees.
#include "engine/core/Scene.h"

#include <cassert>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

// Links object trees together, starts them and takes them apart, using recursive walks that visit
// parents first. AppendDetached ties a tree to a parent, and BringToLife then flags its objects
// and runs their hooks. Detach unlinks a tree without touching its inWorld or created flags, so a
// move does not repeat hooks.
void Scene::Collect(Object& root, std::vector<Object*>& out) {
    out.push_back(&root);
    for (auto& child : root.children) Collect(*child, out);
}

void Scene::SetInWorld(Object& root, bool value) {
    root.inWorld = value;
    for (auto& child : root.children) SetInWorld(*child, value);
}

void Scene::BringToLife(Object& root) {
    // Lists first, hooks after: a hook may add objects or components, which
    // are brought to life by their own calls and are not in these lists.
    std::vector<Object*> objects;
    Collect(root, objects);
    std::vector<Component*> components;
    for (Object* object : objects) {
        // Set on the whole tree before any hook runs, so a component or child that a hook adds is
        // brought to life at once by the adding call.
        object->inWorld = true;
        for (auto& component : object->components) components.push_back(component.get());
    }
    for (Component* c : components) {
        if (c->created || c->owner->destroyPending) continue;
        c->created = true;
        c->Created();
    }
    for (Component* c : components) {
        // The creation pass is over by now, so Started can use other components of the tree. A
        // component whose Created hook destroyed its owner is dropped here.
        if (!c->created || c->started || c->owner->destroyPending) continue;
        c->started = true;
        c->Started();
    }
}

void Scene::MarkDestroyPending(Object& root) {
    root.destroyPending = true;
    for (auto& child : root.children) MarkDestroyPending(*child);
}

std::unique_ptr<Object> Scene::Detach(Object& child) {
    Object* parent = child.parent;
    assert(parent && "Scene::Detach: the object has no parent");
    auto& list = parent->children;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == &child) {
            std::unique_ptr<Object> owned = std::move(*it);
            list.erase(it);
            owned->parent = nullptr;
            return owned;
        }
    }
    assert(false && "Scene::Detach: not among its parent's children");
    return nullptr;
}

Object& Scene::AppendDetached(Object& parent, std::unique_ptr<Object> child) {
    child->parent = &parent;
    if (parent.world && child->world != parent.world) child->SetWorld(parent.world);
    parent.children.push_back(std::move(child));
    return *parent.children.back();
}

}  // namespace engine
