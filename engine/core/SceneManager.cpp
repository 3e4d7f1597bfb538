// Scene loading, cloning and end-of-frame removal.
#include "engine/core/SceneManager.h"

#include <cassert>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Layout.h"
#include "engine/core/Scene.h"
#include "engine/platform/Log.h"

namespace engine {
namespace {

// Turns layout files into object trees and moves those trees in and out of a world with two roots.
// Build makes a detached tree; Load parks it until EndOfFrame swaps it in, while the Clone
// overloads attach theirs at once and bring it to life if the parent is in the world. Destruction
// has two steps as well: QueueDestroy marks the subtree and tells the listeners immediately, and
// ProcessRemovals runs OnDestroyed and frees the objects at the end of the frame. Raw pointers
// gathered during a frame rely on that delay.
std::unique_ptr<Object> MakeCanvas(std::string name) {
    auto canvas = std::make_unique<Object>(std::move(name));
    Transform& t = canvas->GetTransform();
    t.anchorMin = {0, 0};
    t.anchorMax = {1, 1};
    t.sizeDelta = {0, 0};
    return canvas;
}

// Stops at the topmost survivor of each branch, because its whole subtree moves with it. A child
// marked for removal is skipped with everything below it, so a survivor under it is not rescued.
void CollectSurvivors(Object& object, std::vector<Object*>& out) {
    for (size_t i = 0; i < object.ChildCount(); ++i) {
        Object* child = object.Child(i);
        if (child->IsDestroyPending()) continue;
        if (child->SurvivesSceneChange()) {
            out.push_back(child);
        } else {
            CollectSurvivors(*child, out);
        }
    }
}

// An inactive or marked object cuts off its whole subtree, so descendants that are active
// themselves are left out too.
void CollectActiveComponents(Object& object, std::vector<Component*>& out) {
    if (!object.ActiveSelf() || object.IsDestroyPending()) return;
    for (const auto& c : object.Components()) out.push_back(c.get());
    for (size_t i = 0; i < object.ChildCount(); ++i) CollectActiveComponents(*object.Child(i), out);
}

}  // namespace

SceneManager::SceneManager(std::filesystem::path layoutsDir, ComponentRegistry& registry, Log& log)
    : layoutsDir(std::move(layoutsDir)), registry(registry), log(log) {
    persistent = MakeCanvas(std::string(PersistentRootName));
    persistent->SetWorld(this);
    Scene::SetInWorld(*persistent, true);
}

// Runs in the destructor's body, while the services, listeners and screen still exist for the
// OnDestroyed hooks to use.
SceneManager::~SceneManager() {
    UnloadAll();
}

std::filesystem::path SceneManager::LayoutFile(std::string_view layoutName) const {
    return layoutsDir / (std::string(layoutName) + ".json");
}

bool SceneManager::LayoutExists(std::string_view layoutName) const {
    if (!IsLayoutName(layoutName)) return false;
    // A layout parsed earlier counts as existing without another look at the disk.
    if (layouts.find(layoutName) != layouts.end()) return true;
    // With an error code, a failed file query reads as false instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(LayoutFile(layoutName), ec);
}

// Each layout is read from disk once and then served from the map. The returned pointer stays good
// because std::map does not move its elements and no entry is erased. A failed read is not stored,
// so the next call tries the file again.
Result<const nlohmann::json*> SceneManager::Parsed(std::string_view layoutName) {
    if (!IsLayoutName(layoutName)) return Error{"\"" + std::string(layoutName) + "\" is not a layout name"};
    if (auto it = layouts.find(layoutName); it != layouts.end()) return &it->second;
    auto read = ReadLayoutFile(LayoutFile(layoutName));
    if (!read) return Error{read.ErrorText()};
    auto [it, added] = layouts.emplace(std::string(layoutName), std::move(read.Value()));
    return &it->second;
}

Result<std::unique_ptr<Object>> SceneManager::Build(std::string_view layoutName) {
    auto parsed = Parsed(layoutName);
    if (!parsed) return Error{parsed.ErrorText()};
    const LayoutContext context{registry, LayoutFile(layoutName).string(),
                                [this](std::string_view name) { return LayoutExists(name); }};
    return BuildLayout(*parsed.Value(), context);
}

// A failed build leaves an earlier pending scene in place. A successful one frees the earlier
// tree, which was never brought to life and so needs no OnDestroyed.
Result<void> SceneManager::Load(std::string_view name) {
    auto built = Build(name);
    if (!built) return Error{built.ErrorText()};
    pendingRoot = std::move(built.Value());
    pendingName = std::string(name);
    return {};
}

Result<void> SceneManager::LoadNow(std::string_view name) {
    assert(!inFrame &&
           "SceneManager::LoadNow: inside a frame, use Load (the swap waits for the frame's end)");
    auto loaded = Load(name);
    if (!loaded) return loaded;
    // Also carries out the removals queued so far, not just the swap.
    EndOfFrame();
    return {};
}

// "Canvas/safearea/back_btn" splits into "Canvas" and "safearea/back_btn". The scene's root is
// tried first, and if its name matches, its answer is final: the persistent root is not searched
// even when that answer is null.
Object* SceneManager::Find(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (root && root->Name() == first) return root->Find(rest);
    if (persistent->Name() == first) return persistent->Find(rest);
    return nullptr;
}

Object* SceneManager::ParentOrRoot(Object* parent) {
    if (parent) return parent;
    return root ? root.get() : persistent.get();
}

// The tree gets its parent and world before BringToLife, so creation hooks can rely on both. Under
// a parent outside the world it is attached but not created or started.
Object& SceneManager::Place(std::unique_ptr<Object> tree, Object& parent) {
    Object& placed = Scene::AppendDetached(parent, std::move(tree));
    placed.SetWorld(this);
    if (parent.IsInWorld()) Scene::BringToLife(placed);
    return placed;
}

Object* SceneManager::Clone(const TemplateRef& layout, Object* parent) {
    return Clone(layout.name, parent);
}

Object* SceneManager::Clone(std::string_view layoutName, Object* parent) {
    auto built = Build(layoutName);
    if (!built) {
        log.Write("Clone failed: " + built.ErrorText());
        return nullptr;
    }
    return &Place(std::move(built.Value()), *ParentOrRoot(parent));
}

// Follows the same steps as Place, with the transform set between attaching and BringToLife. It
// must come after attaching, since SetWorldPosition solves through the parent's frame, and before
// creation, so hooks see the final place.
Object* SceneManager::Clone(const TemplateRef& layout, Object* parent, Vec3 worldPosition, Vec3 euler) {
    auto built = Build(layout.name);
    if (!built) {
        log.Write("Clone failed: " + built.ErrorText());
        return nullptr;
    }
    Object& into = *ParentOrRoot(parent);
    Object& placed = Scene::AppendDetached(into, std::move(built.Value()));
    placed.SetWorld(this);
    Transform& t = placed.GetTransform();
    // For euler.z = 90 under a parent whose rotations add up to 30, the local z becomes 60.
    t.localEuler = {euler.x, euler.y, euler.z - into.GetTransform().WorldRotationZ()};
    t.SetWorldPosition(worldPosition);
    if (into.IsInWorld()) Scene::BringToLife(placed);
    return &placed;
}

// Copies one object, then recurses into its children, adding an original-to-copy pair to map for
// each. Components are made fresh by their type and receive only the declared fields, so other
// runtime state starts at its defaults.
std::unique_ptr<Object> SceneManager::Copy(const Object& original,
                                           std::vector<std::pair<const Object*, Object*>>& map) {
    auto copy = std::make_unique<Object>(original.Name());
    copy->SetActive(original.ActiveSelf());
    copy->SetSurvivesSceneChange(original.SurvivesSceneChange());
    const Transform& from = original.GetTransform();
    Transform& to = copy->GetTransform();
    to.anchorMin = from.anchorMin;
    to.anchorMax = from.anchorMax;
    to.pivot = from.pivot;
    to.anchoredPosition = from.anchoredPosition;
    to.sizeDelta = from.sizeDelta;
    to.localEuler = from.localEuler;
    to.localScale = from.localScale;
    map.emplace_back(&original, copy.get());
    for (const auto& component : original.Components()) {
        const ComponentType* type = registry.TypeOf(*component);
        assert(type &&
               "SceneManager::Clone: an object with a component of an unregistered type cannot be copied");
        std::unique_ptr<Component> made = type->make();
        for (const auto& field : type->fields) field.copy(*made, *component);
        copy->AttachComponent(std::move(made));
    }
    for (size_t i = 0; i < original.ChildCount(); ++i) copy->AddChild(Copy(*original.Child(i), map));
    return copy;
}

Object& SceneManager::Clone(const Object& original, Object* parent) {
    std::vector<std::pair<const Object*, Object*>> map;
    std::unique_ptr<Object> copy = Copy(original, map);
    // References that pointed into the original subtree now point at the
    // matching object of the copy; others keep their target.
    std::vector<ObjectRef*> refs;
    // Runs only once the whole copy exists, since a reference may point to an object that is
    // copied later than its holder.
    for (const auto& [from, to] : map) {
        for (const auto& component : to->Components()) {
            if (const ComponentType* type = registry.TypeOf(*component)) type->CollectRefs(*component, refs);
        }
    }
    for (ObjectRef* ref : refs) {
        for (const auto& [from, to] : map) {
            if (ref->target == from) {
                ref->target = to;
                break;
            }
        }
    }
    // Placed last, so hooks already see the redirected references, and a parent inside the
    // original's subtree cannot make the copy include itself.
    return Place(std::move(copy), *ParentOrRoot(parent));
}

void SceneManager::QueueDestroy(Object& object) {
    // Marking covers the subtree, so a descendant of a queued object is not queued again and
    // cannot be freed twice.
    if (object.IsDestroyPending()) return;
    assert(&object != persistent.get() && "the persistent root cannot be destroyed");
    assert(&object != root.get() && "a scene's root is removed by loading another scene");
    Scene::MarkDestroyPending(object);
    pendingDestroy.push_back(&object);
    // At once: a task whose owner is going never resumes, even within this
    // frame.
    Tell(object, Removal::Marked);
}

void SceneManager::Tell(Object& top, Removal moment) {
    std::vector<Object*> objects;
    Scene::Collect(top, objects);
    for (Object* object : objects) {
        for (const auto& listener : removalListeners) listener(*object, moment);
    }
}

void SceneManager::AddRemovalListener(RemovalListener listener) {
    removalListeners.push_back(std::move(listener));
}

// Calls the hooks but frees nothing; the caller does that afterwards. Every OnDestroyed in the
// subtree runs before the first Removed notice, while all its objects still exist. Components that
// were never created get no OnDestroyed.
void SceneManager::Remove(Object& top) {
    std::vector<Object*> objects;
    Scene::Collect(top, objects);
    // The objects' tasks were destroyed when they were marked, before any
    // OnDestroyed runs.
    for (Object* object : objects) {
        for (const auto& component : object->Components()) {
            if (component->HasBeenCreated()) component->OnDestroyed();
        }
    }
    for (Object* object : objects) {
        for (const auto& listener : removalListeners) listener(*object, Removal::Removed);
    }
}

void SceneManager::ProcessRemovals() {
    while (!pendingDestroy.empty()) {
        std::vector<Object*> batch;
        // An OnDestroyed hook may queue more objects. They land in the emptied list, leaving this
        // loop's batch undisturbed, and go in the next round of the same call.
        batch.swap(pendingDestroy);
        for (Object* object : batch) {
            Remove(*object);
            Scene::Detach(*object).reset();
        }
    }
}

void SceneManager::SwapScene() {
    if (root) {
        std::vector<Object*> survivors;
        CollectSurvivors(*root, survivors);
        // Must precede the marking below, or the survivors would be marked and removed with the
        // old scene.
        for (Object* survivor : survivors) survivor->SetParent(*persistent, KeepWorld::No);
        Scene::MarkDestroyPending(*root);
        Tell(*root, Removal::Marked);
        Remove(*root);
        root.reset();
    }
    // Leaves pendingRoot null, so a Load made by a starting component waits for the next
    // EndOfFrame. The name and count are also updated before BringToLife, so hooks read the new
    // scene's values.
    root = std::move(pendingRoot);
    currentName = std::move(pendingName);
    pendingName.clear();
    ++sceneLoads;
    root->SetWorld(this);
    Scene::BringToLife(*root);
}

void SceneManager::EndOfFrame() {
    // Comes before the swap because queued pointers may lead into the old scene, whose tree
    // SwapScene frees.
    ProcessRemovals();
    if (pendingRoot) {
        SwapScene();
        // What the new scene's objects removed while starting goes now, before
        // anything draws it.
        ProcessRemovals();
    }
}

void SceneManager::UpdateAll(float deltaSeconds) {
    walkComponents.clear();
    ForEachRoot([this](Object& top) { CollectActiveComponents(top, walkComponents); });
    // Components added by an Update are not in this list and wait for the next call. The checks
    // are repeated here because an earlier Update may have destroyed or deactivated a later owner.
    for (Component* c : walkComponents) {
        Object& owner = c->Owner();
        if (!c->HasStarted() || owner.IsDestroyPending() || !owner.ActiveInHierarchy()) continue;
        c->Update(deltaSeconds);
    }
}

void SceneManager::UnloadAll() {
    // A scene that was loaded but not swapped in is simply freed, as none of its components were
    // created.
    pendingRoot.reset();
    ProcessRemovals();
    // Both trees stay allocated until the loop ends, so the persistent objects' hooks run before
    // the scene's memory is released.
    for (Object* top : {root.get(), persistent.get()}) {
        if (!top) continue;
        Scene::MarkDestroyPending(*top);
        Tell(*top, Removal::Marked);
        Remove(*top);
    }
    root.reset();
    // A fresh persistent root keeps the reference from Persistent() valid to ask for after
    // unloading; sceneLoads keeps its count.
    persistent = MakeCanvas(std::string(PersistentRootName));
    persistent->SetWorld(this);
    Scene::SetInWorld(*persistent, true);
    currentName.clear();
}

}  // namespace engine
