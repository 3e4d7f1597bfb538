/*
 * Eases the owner's scale from fromScale to 1 by 1 - (1 - t)²: halfway through 0.2 s, a start of
 * 0.9 has reached 0.975.
 */
#include "app/session/GrowIn.h"

#include "engine/core/Math.h"
#include "engine/core/Object.h"

void GrowIn::Started() {
    shown = 0;
    Owner().GetTransform().localScale = {fromScale, fromScale, 1};
}

void GrowIn::Update(float deltaSeconds) {
    if (shown >= seconds) return;
    shown += deltaSeconds;
    const float t = seconds > 0 ? engine::Clamp01(shown / seconds) : 1;
    const float scale = engine::Lerp(fromScale, 1.0f, 1 - (1 - t) * (1 - t));
    Owner().GetTransform().localScale = {scale, scale, 1};
}
