// Stretches the pack screen's list to the screen's shape: the scroll view's
// x scale and the content's y scale grow by 1.7, 1.5 or 1.3 as the screen is
// less tall for its width (nothing from a height of 2.1 widths on).
//
// A desktop window can change shape while the screen is open: the fit is
// then made again from the scales the layout gave, never on top of an
// earlier fit.
#pragma once

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

class ResizeLevelScreenContent : public engine::Component {
public:
    static constexpr const char* TypeName = "ResizeLevelScreenContent";
    static void DescribeFields(engine::FieldList<ResizeLevelScreenContent>& f) {
        f.Add("packContainer", &ResizeLevelScreenContent::packContainer);
        f.Add("ScrollViewTransform", &ResizeLevelScreenContent::ScrollViewTransform);
        f.Add("ContentTransform", &ResizeLevelScreenContent::ContentTransform);
        f.Add("packContainer_dirty", &ResizeLevelScreenContent::packContainer_dirty);
        f.Add("ScrollViewTransform_dirty", &ResizeLevelScreenContent::ScrollViewTransform_dirty);
        f.Add("ContentTransform_dirty", &ResizeLevelScreenContent::ContentTransform_dirty);
    }

    // The factor for a screen of this many pixels, none from 2.1 on.
    static std::optional<float> FactorFor(engine::Vec2 screenPixels);

    void Started() override;
    void Update(float deltaSeconds) override;

    void SetSize();
    void SetSizeDirty();

private:
    struct Fitted {
        engine::Object* scrollView = nullptr;
        engine::Object* content = nullptr;
        engine::Vec3 scrollViewBase;
        engine::Vec3 contentBase;
    };
    void Fit(Fitted& fitted, const engine::ObjectRef& scrollView, const engine::ObjectRef& content);

    engine::ObjectRef packContainer;
    engine::ObjectRef ScrollViewTransform;
    engine::ObjectRef ContentTransform;
    engine::ObjectRef packContainer_dirty;
    engine::ObjectRef ScrollViewTransform_dirty;
    engine::ObjectRef ContentTransform_dirty;

    Fitted main;
    Fitted dirty;
    bool dirtyInUse = false;
    engine::Vec2 fittedFor{-1, -1};
};
