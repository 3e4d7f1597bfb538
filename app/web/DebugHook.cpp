// The browser build's window into the running game, for the browser test and
// the page's own measurements: what the current scene holds, where each
// object is drawn (in CSS pixels of the canvas, so a test can touch it) and
// what its labels say. It only reads, apart from the frame timing, which runs
// frames of the game as the page's loop would.
//
// Only on a page opened with the test's switch ("?test-hook"); from the
// page's JavaScript, once the module runs:
//   window.fendryDebug.scene()      -> {"scene": "MainMenu", "density": 2.6,
//                                       "size": [412, 915], "objects": [...]}
//   window.fendryDebug.frameMs(n)   -> mean milliseconds of n frames, each
//                                      drawn (also one that changes nothing)
//   window.fendryDebug.frameMs(n, true) -> the same as the engine runs them:
//                                      a frame that changes nothing not drawn
// Each object: {"path", "active", "x", "y", "w", "h" (its bounding box on
// the canvas), "hit" (a touch at its centre lands on it), and "text",
// "button", "interactable", "field", "sprite" where it has a label, a button,
// a text field or an image}. Objects inside an inactive parent are left out.
#ifdef __EMSCRIPTEN__

#include <emscripten/emscripten.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace {

void Describe(const engine::Object& object, const std::string& parentPath, float density,
              engine::Input& input, nlohmann::json& out) {
    if (object.IsDestroyPending()) return;
    const std::string path = parentPath.empty() ? object.Name() : parentPath + "/" + object.Name();
    const bool active = object.ActiveInHierarchy();
    const engine::Transform::Quad quad = object.GetTransform().WorldQuad();
    float left = quad.corner[0].x, right = left, top = quad.corner[0].y, bottom = top;
    for (const engine::Vec2& corner : quad.corner) {
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    nlohmann::json item{{"path", path},
                        {"active", active},
                        {"x", left / density},
                        {"y", top / density},
                        {"w", (right - left) / density},
                        {"h", (bottom - top) / density},
                        {"hit", active && input.HitTest(object.GetTransform().WorldCenter()) == &object}};
    if (const auto* text = object.GetComponent<engine::Text>()) item["text"] = text->GetText();
    if (const auto* button = object.GetComponent<engine::Button>()) {
        item["button"] = true;
        item["interactable"] = button->IsInteractable();
    }
    if (const auto* field = object.GetComponent<engine::InputField>()) item["field"] = field->GetText();
    if (const auto* image = object.GetComponent<engine::Image>()) item["sprite"] = image->GetSprite();
    out.push_back(std::move(item));
    if (!active) return;  // what lies inside is not shown either
    for (size_t i = 0; i < object.ChildCount(); ++i) Describe(*object.Child(i), path, density, input, out);
}

std::string& Answer() {
    static std::string answer;
    return answer;
}

}  // namespace

// Waits until the GPU has drawn what was sent (WebGL's finish), when the page draws with WebGL.
// clang-format off
EM_JS(void, fendry_finish_drawing, (), {
    if (typeof GLctx !== 'undefined' && GLctx) GLctx.finish();
});
// clang-format on

extern "C" {

// The scene as JSON text; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* fendry_debug_scene() {
    engine::Engine& engine = engine::Engine::Current();
    engine::SceneManager& scenes = engine.GetScenes();
    const engine::Screen& screen = scenes.GetScreen();
    const float density = screen.PixelDensity() > 0 ? screen.PixelDensity() : 1.0f;
    nlohmann::json objects = nlohmann::json::array();
    if (engine::Object* root = scenes.Root()) Describe(*root, "", density, engine.GetInput(), objects);
    Describe(scenes.Persistent(), "", density, engine.GetInput(), objects);
    nlohmann::json scene{{"scene", scenes.CurrentName()},
                         {"density", density},
                         {"size", {screen.Size().x / density, screen.Size().y / density}},
                         // A press now would be swallowed: a tap just closed something.
                         {"closeGuard", engine.GetInput().GuardsAfterClose()},
                         {"objects", std::move(objects)}};
    Answer() = scene.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return Answer().c_str();
}

// Runs `frames` frames of 1/60 s at once and answers their mean wall time in
// milliseconds: the game's own work per frame (updates and the draw calls)
// and, as the last frame waits for the GPU to finish, the drawing itself;
// without the wait for the browser's next animation frame.
EMSCRIPTEN_KEEPALIVE double fendry_debug_frame_ms(int frames, int idle) {
    if (frames < 1) frames = 1;
    engine::Engine& engine = engine::Engine::Current();
    engine.SetPresentUnchanged(!idle);
    const double start = emscripten_get_now();
    for (int i = 0; i < frames; ++i) engine.RunFrame(1.0f / 60.0f);
    fendry_finish_drawing();
    engine.SetPresentUnchanged(false);
    return (emscripten_get_now() - start) / frames;
}

}  // extern "C"

// clang-format off
EM_JS(void, fendry_install_debug_hook, (), {
    if (!Module['fendryTestHook']) return;
    var scope = typeof window != 'undefined' ? window : globalThis;
    scope.fendryDebug = {
        scene: function() { return JSON.parse(UTF8ToString(Module['_fendry_debug_scene']())); },
        frameMs: function(frames, idle) { return Module['_fendry_debug_frame_ms'](frames, idle ? 1 : 0); }
    };
});
// clang-format on

namespace {

// Installs window.fendryDebug when the module starts, if the page was opened
// with the browser test's switch (page.js sets Module.fendryTestHook).
struct InstallHook {
    InstallHook() { fendry_install_debug_hook(); }
} installHook;

}  // namespace

#endif  // __EMSCRIPTEN__
