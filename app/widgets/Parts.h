// Finding a screen's parts by their fixed child names. A missing part is a
// broken layout, which AllLayoutsTest and the screens' tests catch, so in a
// build without asserts the caller simply skips what it cannot find.
#pragma once

#include <cassert>
#include <functional>
#include <string_view>

#include "engine/core/Object.h"

namespace widgets {

template <typename T>
T* PartOf(const engine::Object& root, std::string_view path) {
    engine::Object* object = root.Find(path);
    assert(object && "a screen's layout lacks a part it names");
    if (!object) return nullptr;
    T* component = object->GetComponent<T>();
    assert(component && "a part of a screen's layout lacks its widget");
    return component;
}

// Runs a listener on a button's taps; does nothing for a missing button.
void OnClick(const engine::Object& root, std::string_view path, std::function<void()> listener);

}  // namespace widgets
