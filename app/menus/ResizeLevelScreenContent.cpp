/*
 * Scales one of two pack lists to the screen and fits it again when the screen's size changes.
 * Update compares the size with fittedFor and repeats whichever of SetSize and SetSizeDirty ran
 * last, as dirtyInUse records. Both go through Fit, each with its own Fitted record, so the base
 * scales of the two lists never mix.
 */
#include "app/menus/ResizeLevelScreenContent.h"

#include <cstdio>

#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Screen.h"
#include "engine/platform/Log.h"

std::optional<float> ResizeLevelScreenContent::FactorFor(engine::Vec2 screenPixels) {
    const float width = screenPixels.x;
    const float height = screenPixels.y;
    // Keeps the division below from a zero width; Fit turns the missing factor into 1.
    if (width <= 0) return std::nullopt;
    // The ratio is a 32-bit division; the bounds 1.7 and 2.1 are compared as
    // 64-bit numbers, so 1000 x 1700 (1.70000005) is past 1.7 and 1000 x 2100
    // (2.0999999) is still below 2.1.
    const float ratio = height / width;
    // For example, 1200 x 1600 (1.33) gives 1.7, 1000 x 1600 (1.6) gives 1.5 and 1080 x 1920
    // (1.78) gives 1.3.
    if (ratio < 1.5f) return 1.7f;
    if (static_cast<double>(ratio) < 1.7) return 1.5f;
    if (static_cast<double>(ratio) < 2.1) return 1.3f;
    return std::nullopt;
}

void ResizeLevelScreenContent::Started() {
    SetSize();
}

void ResizeLevelScreenContent::Update(float) {
    if (GetEngine().GetScreen().Size() == fittedFor) return;
    if (dirtyInUse) {
        SetSizeDirty();
    } else {
        SetSize();
    }
}

void ResizeLevelScreenContent::Fit(Fitted& fitted, const engine::ObjectRef& scrollView,
                                   const engine::ObjectRef& content) {
    // The first fit remembers the layout's own scales; every fit starts from them.
    if (fitted.scrollView != scrollView.target) {
        fitted.scrollView = scrollView.target;
        // Must be read before the scale is written below, or a stretched value would become the
        // base.
        if (fitted.scrollView) fitted.scrollViewBase = fitted.scrollView->GetTransform().localScale;
    }
    if (fitted.content != content.target) {
        fitted.content = content.target;
        if (fitted.content) fitted.contentBase = fitted.content->GetTransform().localScale;
    }
    // Recorded even when both targets are null, so Update does not try again every frame.
    fittedFor = GetEngine().GetScreen().Size();
    const float factor = FactorFor(fittedFor).value_or(1.0f);
    if (fitted.scrollView) {
        auto& scale = fitted.scrollView->GetTransform().localScale;
        // Restoring the base first keeps factors from piling up: from a base of 1, a fit of 1.3
        // and then one of 1.5 gives 1.5, not 1.95.
        scale = fitted.scrollViewBase;
        scale.x = fitted.scrollViewBase.x * factor;
    }
    if (fitted.content) {
        auto& scale = fitted.content->GetTransform().localScale;
        scale = fitted.contentBase;
        scale.y = fitted.contentBase.y * factor;
    }
}

void ResizeLevelScreenContent::SetSize() {
    dirtyInUse = false;
    if (packContainer) packContainer->SetActive(true);
    Fit(main, ScrollViewTransform, ContentTransform);
}

void ResizeLevelScreenContent::SetSizeDirty() {
    dirtyInUse = true;
    if (packContainer) packContainer->SetActive(false);
    if (packContainer_dirty) packContainer_dirty->SetActive(true);
    const engine::Vec2 size = GetEngine().GetScreen().Size();
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%g", size.x > 0 ? size.y / size.x : 0.0f);
    GetEngine().GetLog().Write(std::string("ratio : ") + ratio);
    Fit(dirty, ScrollViewTransform_dirty, ContentTransform_dirty);
}
