// Object trees: children, activation, components, removal requests.
#include "engine/core/Object.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

namespace engine {

// Keeps a tree of named nodes, each parent owning its children, and decides when changes to it
// take effect. Adding and moving go through Scene, which keeps the parent pointer and the owning
// list in step. In a detached tree additions are only stored; in a running one their Created and
// Started hooks run before the call returns. Destroy frees nothing itself: it marks the subtree,
// and a running world also queues it.
Object::Object(std::string name) : name(std::move(name)) {}

// Children go before components: a child's teardown may still read its
// parent's components.
Object::~Object() {
    // Members would otherwise be destroyed in reverse order of declaration, components before
    // children.
    children.clear();
    components.clear();
}

// Takes the first child matching each segment and does not go back to try a later one of the same
// name. Empty segments are skipped, so "a//b" equals "a/b" and an empty path returns this object.
Object* Object::Find(std::string_view path) const {
    const Object* at = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Object* next = nullptr;
        if (!part.empty()) {
            for (const auto& child : at->children) {
                if (child->name == part) {
                    next = child.get();
                    break;
                }
            }
            if (!next) return nullptr;
            at = next;
        }
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Object*>(at);
}

Object& Object::AddChild(std::unique_ptr<Object> child) {
    assert(child && "Object::AddChild: no child");
    assert(!child->parent && "Object::AddChild: the child already has a parent");
    Object& added = Scene::AppendDetached(*this, std::move(child));
    if (inWorld && !added.inWorld) Scene::BringToLife(added);
    return added;
}

size_t Object::SiblingIndex() const {
    if (!parent) return 0;
    const auto& list = parent->children;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == this) return i;
    }
    assert(false && "Object::SiblingIndex: not among its parent's children");
    return 0;
}

void Object::SetSiblingIndex(size_t index) {
    if (!parent) return;
    auto& list = parent->children;
    const size_t from = SiblingIndex();
    // The index is the final place: with A B C D, moving A to 2 first leaves B C D, then gives B C
    // A D. Clamping to size - 1 keeps the insert within the shortened list.
    index = std::min(index, list.size() - 1);
    auto self = std::move(list[from]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

void Object::SetParent(Object& newParent, KeepWorld keep) {
    for (const Object* up = &newParent; up; up = up->parent) {
        assert(up != this && "Object::SetParent: an object cannot move under itself");
    }
    if (parent == &newParent) {
        SetSiblingIndex(parent->children.size());
        return;
    }
    // Read before the detach, while the old ancestors still count towards them.
    const Vec3 worldPosition = transform.WorldPosition();
    const float worldRotation = transform.WorldRotationZ();
    const Vec3 worldScale = transform.WorldScale();

    std::unique_ptr<Object> self = parent ? Scene::Detach(*this) : nullptr;
    assert(self &&
           "Object::SetParent: only an object with a parent can be moved (roots are owned elsewhere)");
    Object& moved = Scene::AppendDetached(newParent, std::move(self));

    if (keep == KeepWorld::Yes) {
        const Transform& p = newParent.GetTransform();
        // A world rotation of 90 under a parent at 30 becomes a local 60.
        transform.localEuler.z = worldRotation - p.WorldRotationZ();
        const Vec3 ps = p.WorldScale();
        auto ratio = [](float world, float parentScale) {
            // A world scale of 2 under a parent scale of 4 becomes 0.5. Under a zero scale no
            // ratio exists, so the world value is used as it is.
            return parentScale != 0 ? world / parentScale : world;
        };
        transform.localScale = {ratio(worldScale.x, ps.x), ratio(worldScale.y, ps.y),
                                ratio(worldScale.z, ps.z)};
        transform.SetWorldPosition(worldPosition);
    }
    // An object moved within the running world keeps inWorld, so its hooks do not run again.
    if (newParent.inWorld && !moved.inWorld) Scene::BringToLife(moved);
}

std::string Object::Path() const {
    std::string path = name;
    for (const Object* up = parent; up; up = up->parent) path = up->name + "/" + path;
    return path;
}

bool Object::ActiveInHierarchy() const {
    for (const Object* o = this; o; o = o->parent) {
        if (!o->active) return false;
    }
    return true;
}

void Object::SetActive(bool value) {
    active = value;
}

Component& Object::AttachComponent(std::unique_ptr<Component> component) {
    assert(component && "Object::AttachComponent: no component");
    assert(!component->owner && "Object::AttachComponent: the component is on another object");
    component->owner = this;
    Component& added = *component;
    components.push_back(std::move(component));
    if (inWorld && !destroyPending) {
        added.created = true;
        added.Created();
        // Created may have destroyed this object, so the flag is read again before Started.
        if (!destroyPending) {
            added.started = true;
            added.Started();
        }
    }
    return added;
}

void Object::Destroy() {
    if (destroyPending) return;
    // Outside a running world the mark alone is set, which makes Scene::BringToLife skip the
    // components.
    if (world && inWorld) {
        world->QueueDestroy(*this);
    } else {
        Scene::MarkDestroyPending(*this);
    }
}

void Object::SetWorld(SceneManager* value) {
    world = value;
    for (auto& child : children) child->SetWorld(value);
}

}  // namespace engine
