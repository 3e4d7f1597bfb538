// Scenes by name, templates cloned into them, and removal at the end of the
// frame.
//
// The world has two roots, each a canvas as large as the window: the current
// scene's root (the root object of its layout file, "Canvas" by habit) and
// the persistent root "Persistent", which holds objects that outlive scenes
// and is updated, drawn and hit after (so on top of) the scene. Loading a
// scene replaces the scene's root at the end of the frame: objects of the old
// scene marked SurvivesSceneChange move under the persistent root first; all
// other objects are removed with their tasks, then the new scene's objects are
// created and started.
//
// The scene manager is the core's view of the world: it holds the screen the
// canvases fill and the services components may reach (ServiceRegistry.h),
// and tells whoever subscribed when an object leaves: the task scheduler
// stops its tasks as soon as it is marked for removal, the input forgets it
// once it is removed.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Result.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Screen.h"
#include "engine/core/ServiceRegistry.h"

namespace engine {

class ComponentRegistry;
class Log;

// The two moments an object leaves the scene: marked for removal (at once,
// within the frame) and removed (at the end of the frame, after its
// components' OnDestroyed).
enum class Removal { Marked, Removed };

class SceneManager {
public:
    static constexpr std::string_view PersistentRootName = "Persistent";

    SceneManager(std::filesystem::path layoutsDir, ComponentRegistry& registry, Log& log);
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // Reads and builds the scene layouts/<name>.json now (so an error comes
    // back at once) and swaps it in at the end of the current frame. A later
    // Load in the same frame wins.
    Result<void> Load(std::string_view name);
    // Loads and swaps at once; only between frames (tests, the first scene).
    Result<void> LoadNow(std::string_view name);
    // Name of the current scene; empty before the first load.
    const std::string& CurrentName() const { return currentName; }
    bool LoadPending() const { return pendingRoot != nullptr; }
    // How many scenes have been swapped in so far.
    uint64_t SceneLoads() const { return sceneLoads; }

    // The current scene's root; null before the first load.
    Object* Root() const { return root.get(); }
    Object& Persistent() const { return *persistent; }
    // An object by path from a root, the root's own name first
    // ("Canvas/safearea/back_btn", "Persistent/Waiting").
    Object* Find(std::string_view path) const;

    // Makes a new tree from a template layout under parent (the scene's root
    // when null), creates then starts it, and returns its root; null, with a
    // log line, when the layout cannot be loaded.
    Object* Clone(const TemplateRef& layout, Object* parent = nullptr);
    Object* Clone(std::string_view layoutName, Object* parent = nullptr);
    // The same, placed before it is created: its pivot at a screen position
    // and its rotation z such that its rotation on screen is euler.z (the
    // parent's rotation taken off); x and y are set as given.
    Object* Clone(const TemplateRef& layout, Object* parent, Vec3 worldPosition, Vec3 euler);
    // A copy of an object of the scene and its subtree: names, activation,
    // transforms and the declared fields of every component (whose types must
    // be registered). References into the copied subtree point at the copy.
    Object& Clone(const Object& original, Object* parent = nullptr);

    // A template layout's tree, built but not in the world (the all-layouts
    // check, tools).
    Result<std::unique_ptr<Object>> Build(std::string_view layoutName);
    bool LayoutExists(std::string_view layoutName) const;
    std::filesystem::path LayoutFile(std::string_view layoutName) const;

    // The window the canvases fill; the frame loop keeps it current.
    Screen& GetScreen() { return screen; }
    const Screen& GetScreen() const { return screen; }
    ServiceRegistry& GetServices() { return services; }
    const ServiceRegistry& GetServices() const { return services; }

    // Told of every object of a leaving subtree, at each moment of its
    // leaving, while it can still be compared; a listener must not touch the
    // scene.
    using RemovalListener = std::function<void(const Object&, Removal)>;
    void AddRemovalListener(RemovalListener listener);

    // Frame loop. While a frame runs, a scene change waits for its end.
    void SetInFrame(bool value) { inFrame = value; }
    bool InFrame() const { return inFrame; }
    void UpdateAll(float deltaSeconds);
    // Removes what was destroyed and swaps in a loaded scene.
    void EndOfFrame();
    // Removes every object (engine shutdown).
    void UnloadAll();

    // Called by Object::Destroy.
    void QueueDestroy(Object& object);

    // Both roots in drawing order (the scene's first, when there is one).
    template <typename F>
    void ForEachRoot(F&& each) const {
        if (root) each(*root);
        each(*persistent);
    }

private:
    Result<const nlohmann::json*> Parsed(std::string_view layoutName);
    void ProcessRemovals();
    void Remove(Object& object);
    void Tell(Object& top, Removal moment);
    void SwapScene();
    Object* ParentOrRoot(Object* parent);
    Object& Place(std::unique_ptr<Object> tree, Object& parent);
    std::unique_ptr<Object> Copy(const Object& original, std::vector<std::pair<const Object*, Object*>>& map);

    std::filesystem::path layoutsDir;
    ComponentRegistry& registry;
    Log& log;
    Screen screen;
    ServiceRegistry services;
    std::vector<RemovalListener> removalListeners;
    bool inFrame = false;
    std::map<std::string, nlohmann::json, std::less<>> layouts;

    std::unique_ptr<Object> root;
    std::unique_ptr<Object> persistent;
    std::string currentName;
    uint64_t sceneLoads = 0;
    std::unique_ptr<Object> pendingRoot;
    std::string pendingName;

    std::vector<Object*> pendingDestroy;
    std::vector<Component*> walkComponents;
};

}  // namespace engine
