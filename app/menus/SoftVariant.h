// Put beside a Localize whose text speaks of sips: in soft mode the label
// shows the term's drink-free variant (SoftTerm) when its language has one.
// Soft mode is read once, when the object is made; the panels that carry it
// are made fresh each time they open.
#pragma once

#include "engine/core/Component.h"

class SoftVariant : public engine::Component {
public:
    static constexpr const char* TypeName = "SoftVariant";

    void Created() override;
};
