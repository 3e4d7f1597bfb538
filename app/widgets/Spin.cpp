/*
 * Adds speed times frame time to the owner's z angle, wrapping at 360.
 */
#include "app/widgets/Spin.h"

#include "engine/core/Object.h"

void Spin::Update(float deltaSeconds) {
    auto& euler = Owner().GetTransform().localEuler;
    euler.z += degreesPerSecond * deltaSeconds;
    if (euler.z >= 360) euler.z -= 360;
}
