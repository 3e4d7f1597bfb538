// A busy mark: turns its object on every frame, so the group sees the game
// is alive while it waits.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

class Spin : public engine::Component {
public:
    static constexpr const char* TypeName = "Spin";
    static void DescribeFields(engine::FieldList<Spin>& f) {
        f.Add("degreesPerSecond", &Spin::degreesPerSecond);
    }

    void Update(float deltaSeconds) override;

private:
    float degreesPerSecond = 300;
};
