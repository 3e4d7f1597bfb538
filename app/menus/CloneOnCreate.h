// Clones a template into its object when the object is created: how a scene
// holds an app-wide object that lives in a template of its own (the main
// menu holds the waiting overlay, which then outlives the scene and removes
// any later copy of itself).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

class CloneOnCreate : public engine::Component {
public:
    static constexpr const char* TypeName = "CloneOnCreate";
    static void DescribeFields(engine::FieldList<CloneOnCreate>& f) {
        f.Add("layout", &CloneOnCreate::layout);
    }

    void Created() override;

private:
    engine::TemplateRef layout;
};
