// Tree-order drawing with clip regions scoped to subtrees.
#include "engine/render/DrawScene.h"

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/DrawList.h"

namespace engine {

void DrawTree(const Object& root, DrawList& list) {
    if (!root.ActiveSelf()) return;
    const size_t depth = list.ClipDepth();
    for (const auto& component : root.Components()) component->Draw(list);
    for (size_t i = 0; i < root.ChildCount(); ++i) DrawTree(*root.Child(i), list);
    list.PopClipsTo(depth);
}

}  // namespace engine
