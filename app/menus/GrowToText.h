// Makes its object (a scroll list's content) as tall as the text of the
// label it names, plus a margin, so a long text scrolls instead of
// shrinking, in every language.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

class GrowToText : public engine::Component {
public:
    static constexpr const char* TypeName = "GrowToText";
    static void DescribeFields(engine::FieldList<GrowToText>& f) {
        f.Add("label", &GrowToText::label);
        f.Add("margin", &GrowToText::margin);
    }

    void Started() override;
    void Update(float deltaSeconds) override;

private:
    void Grow();

    engine::ObjectRef label;
    float margin = 24;
};
