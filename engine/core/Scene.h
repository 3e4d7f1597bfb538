// The lifecycle walks over object trees, shared by scene loading, cloning and
// objects added in code. Every walk first takes a list of what it will visit
// and then calls the hooks, so a hook may add children, clone templates or
// reparent objects without disturbing the walk: what it adds is brought to
// life by its own walk, and removal waits for the end of the frame anyway.
#pragma once

#include <memory>
#include <vector>

namespace engine {

class Component;
class Object;

class Scene {
public:
    // Makes a detached subtree part of the running world: creates every
    // component not yet created, in tree order, then starts every component
    // not yet started. Objects already marked for removal are skipped.
    // Inactive objects are created and started too; they are only not
    // updated, drawn or hit while inactive.
    static void BringToLife(Object& root);

    // The subtree in tree order (parents before children, children in order).
    static void Collect(Object& root, std::vector<Object*>& out);

    // Marks the subtree for removal at the end of the frame.
    static void MarkDestroyPending(Object& root);

    // Takes a child out of its parent's list; the caller owns it.
    static std::unique_ptr<Object> Detach(Object& child);

    // Appends to a parent without creating or starting anything.
    static Object& AppendDetached(Object& parent, std::unique_ptr<Object> child);

    static void SetInWorld(Object& root, bool value);
};

}  // namespace engine
