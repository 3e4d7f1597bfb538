// Whether a tap lands on one of the game's text fields, asked by the page
// inside the tap's own handler: a phone opens its keyboard only for a focus
// given there, before the game's next frame has seen the tap.
#ifdef __EMSCRIPTEN__

#include <emscripten/emscripten.h>

#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/ui/InputField.h"

extern "C" {

// 1 when the point (CSS pixels of the canvas) is on an interactable field or
// on something inside one; 0 otherwise.
EMSCRIPTEN_KEEPALIVE int fendry_field_at(double x, double y) {
    engine::Engine& engine = engine::Engine::Current();
    const float density = engine.GetScenes().GetScreen().PixelDensity();
    const float scale = density > 0 ? density : 1.0f;
    const engine::Object* hit =
        engine.GetInput().HitTest({static_cast<float>(x) * scale, static_cast<float>(y) * scale});
    for (const engine::Object* at = hit; at; at = at->Parent()) {
        if (const auto* field = at->GetComponent<engine::InputField>())
            return field->IsInteractable() ? 1 : 0;
    }
    return 0;
}

}  // extern "C"

#endif  // __EMSCRIPTEN__
