// The rectangle transform of an object: where it sits in its parent's
// rectangle (anchors, pivot, offset, size) and how it is turned and scaled.
//
// Coordinates: world positions are screen pixels with the origin at the
// top-left corner of the window, x to the right and y downwards. Sizes and
// offsets are layout units of the canvas; one unit is Screen::CanvasScale()
// pixels. Rotation z turns clockwise on screen, in degrees; rotations x and y
// only foreshorten the drawn rectangle (an orthographic turn), which is how a
// card is shown edge-on halfway through turning over.
#pragma once

#include "engine/core/Math.h"

namespace engine {

class Object;

class Transform {
public:
    explicit Transform(Object& owner) : owner(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    // Layout, relative to the parent's rectangle. Anchors are fractions of
    // the parent's rectangle (0,0 top-left, 1,1 bottom-right); when the two
    // anchors differ on an axis the rectangle stretches with the parent and
    // sizeDelta is added to the anchored span, as in most UI layout systems.
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;  // pivot's offset from the anchor reference point
    Vec2 sizeDelta{100, 100};
    Vec3 localEuler;  // degrees
    Vec3 localScale{1, 1, 1};

    // localEuler with each angle brought into [0, 360), the form in which
    // animations read a rotation (so -30 reads as 330).
    Vec3 LocalEulerNormalized() const;

    // Width and height of the rectangle in layout units, anchors resolved.
    Vec2 RectSize() const;
    // Makes the resolved rectangle this size (adjusts sizeDelta).
    void SetRectSize(Vec2 size);

    // The pivot's position on screen, in pixels; z is carried along unused.
    Vec3 WorldPosition() const;
    // Moves the object so that its pivot lands on this screen position.
    void SetWorldPosition(Vec3 position);

    // Sum of the z rotations of this object and its ancestors.
    float WorldRotationZ() const;
    // Product of the scales of this object and its ancestors.
    Vec3 WorldScale() const;

    // The four corners of the drawn rectangle on screen, clockwise from the
    // top-left corner, with rotation and scale of the whole chain applied.
    struct Quad {
        Vec2 corner[4];
    };
    Quad WorldQuad() const;
    // Hit test against the rotated, scaled rectangle; a rectangle seen
    // edge-on (no area on screen) contains nothing.
    bool ContainsScreenPoint(Vec2 point) const;
    // The centre of the drawn rectangle on screen (where a test taps).
    Vec2 WorldCenter() const;
    // Screen pixels per layout unit of this object's canvas (1 while the
    // object is in no scene).
    float CanvasScale() const;

    Object& Owner() const { return owner; }

private:
    Object& owner;
};

}  // namespace engine
