// The keyboard's Escape and the window's (or phone's) back key act as the
// back button of what is on top: of all active BackKey objects, the one
// created last taps its button. One without a button only keeps the key
// from the screen below (the age panel, which must be answered). Nothing
// happens while the engine's alert dialog shows.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

class BackKey : public engine::Component {
public:
    static constexpr const char* TypeName = "BackKey";
    static void DescribeFields(engine::FieldList<BackKey>& f) { f.Add("button", &BackKey::button); }

    void Created() override;
    void Update(float deltaSeconds) override;
    void OnDestroyed() override;

private:
    BackKey* Top() const;

    engine::ObjectRef button;
};
