// A vertical scroll list: a viewport that shows part of a taller content
// object and clips everything drawn inside it (and taps outside its
// rectangle miss the content). Dragging, also from a button in the list,
// moves the content with the finger. The position runs from 1 (content's top at the
// viewport's top) to 0 (content's bottom at the viewport's bottom); a
// content no taller than the viewport stays at 1, and its scroll bar hides.
//
// Position 1 is the content's place as laid out (its top at the viewport's
// top, with pivot y 0, is the usual choice); lower positions move it up by
// that share of the distance it can travel. A GridLayout with fitHeight on
// the content keeps its height equal to its rows.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/ui/Listeners.h"

namespace engine {

class Scrollbar;

class ScrollView : public Component {
public:
    static constexpr const char* TypeName = "ScrollView";
    static void DescribeFields(FieldList<ScrollView>& f) {
        f.Add("content", &ScrollView::content);
        f.Add("viewport", &ScrollView::viewport);
        f.Add("scrollbar", &ScrollView::scrollbar);
        f.Add("position", &ScrollView::position);
    }

    float GetPosition() const { return position; }
    // Scrolls to a position (clamped to 0..1); listeners and the scroll bar
    // hear of a change.
    void SetPosition(float value);

    void AddListener(std::function<void(float)> listener);
    void RemoveAllListeners();

    // How far the content can move, in screen pixels (0 when it all shows).
    float ScrollRange() const;

    Object* Content() const;
    Object* Viewport() const;

    void Created() override;
    void Started() override;
    void OnDestroyed() override;
    void Update(float deltaSeconds) override;
    void Draw(DrawList& draw) const override;
    bool IsPointerTarget() const override { return true; }
    bool WantsPointerDrag() const override { return true; }
    bool ClipsPointerToRect() const override { return true; }
    void OnPointerDrag(Vec2 screen, Vec2 delta) override;
    bool OnScrollWheel(float notches) override;

private:
    void Apply();
    Scrollbar* Bar() const;
    // Heights in screen pixels.
    float ViewportPixels() const;
    float ContentPixels() const;

    ObjectRef content;
    ObjectRef viewport;
    ObjectRef scrollbar;
    float position = 1;

    Listeners<float> listeners;
    float baseY = 0;  // the content's anchored y at position 1, as laid out
    bool placed = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace engine
