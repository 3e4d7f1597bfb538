/*
 * Turns objects on or off once, as their component starts up.
 */
#include "app/menus/Markers.h"

#include "engine/core/Object.h"

void HideAndroid::Started() {
    if (OnAndroid()) Owner().SetActive(false);
}

void activator::Created() {
    for (auto& o : obj) {
        if (o) o->SetActive(true);
    }
}
