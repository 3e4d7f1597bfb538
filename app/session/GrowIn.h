// A panel that grows into place when it appears (0.2 s, easing out), so a
// covering screen arrives with a little motion instead of a jump. Taps work
// meanwhile: only the scale changes.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

class GrowIn : public engine::Component {
public:
    static constexpr const char* TypeName = "GrowIn";
    static void DescribeFields(engine::FieldList<GrowIn>& f) {
        f.Add("seconds", &GrowIn::seconds);
        f.Add("fromScale", &GrowIn::fromScale);
    }

    void Started() override;
    void Update(float deltaSeconds) override;

private:
    float seconds = 0.2f;
    float fromScale = 0.9f;
    float shown = 0;
};
