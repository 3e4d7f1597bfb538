// The sample screen's controller: shows that every basic widget works. A tap
// counts, a typed name is greeted, the scroll list (rows cloned from a
// template) reports its position.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

class SampleScreen : public engine::Component {
public:
    static constexpr const char* TypeName = "SampleScreen";
    static void DescribeFields(engine::FieldList<SampleScreen>& f) {
        f.Add("rowTemplate", &SampleScreen::rowTemplate);
        f.Add("rows", &SampleScreen::rows);
    }

    void Created() override;

private:
    void FillList(engine::Object& content);

    engine::TemplateRef rowTemplate;
    int rows = 0;
    int taps = 0;
};
