// A vertical scroll bar: a track with a handle child whose height shows the
// visible share and whose place shows the value, 1 at the top to 0 at the
// bottom. Dragging the bar moves the handle; listeners hear every change,
// whoever made it.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/ui/Listeners.h"

namespace engine {

class Scrollbar : public Component {
public:
    static constexpr const char* TypeName = "Scrollbar";
    static void DescribeFields(FieldList<Scrollbar>& f) {
        f.Add("handle", &Scrollbar::handle);
        f.Add("value", &Scrollbar::value);
        f.Add("size", &Scrollbar::size);
    }

    float GetValue() const { return value; }
    // Clamped to 0..1; listeners run when the value changes.
    void SetValue(float newValue);

    // The handle's share of the track, 0..1.
    float GetSize() const { return size; }
    void SetSize(float share);

    void AddListener(std::function<void(float)> listener);
    void RemoveAllListeners();

    void Created() override;
    void Update(float deltaSeconds) override;
    bool IsPointerTarget() const override { return true; }
    bool WantsPointerDrag() const override { return true; }
    void OnPointerDrag(Vec2 screen, Vec2 delta) override;

private:
    void PlaceHandle();
    Object* Handle() const;

    ObjectRef handle;
    float value = 1;
    float size = 0.2f;
    Listeners<float> listeners;
};

}  // namespace engine
