/*
 * Clones the layout template under its owner, when one is set.
 */
#include "app/menus/CloneOnCreate.h"

#include "engine/Engine.h"
#include "engine/core/SceneManager.h"

void CloneOnCreate::Created() {
    if (layout) GetEngine().GetScenes().Clone(layout, &Owner());
}
