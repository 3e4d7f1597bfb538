// The sample screen's controller: shows that every basic widget works. A tap
// counts, a typed name is greeted, the scroll list reports its position.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

class SampleScreen : public engine::Component {
public:
    static constexpr const char* TypeName = "SampleScreen";
    static void DescribeFields(engine::FieldList<SampleScreen>&) {}

    void Created() override;

private:
    int taps = 0;
};
