// Finding a screen's parts by their fixed child names. A missing part is a
// broken layout, which AllLayoutsTest and the screens' tests catch, so in a
// build without asserts the caller simply skips what it cannot find.
#pragma once

#include <cassert>
#include <functional>
#include <string_view>

#include "engine/core/Object.h"

namespace engine {
class Button;
}

namespace widgets {

// The component T of an object at hand; null for a null object.
template <typename T>
T* ComponentOf(engine::Object* object) {
    return object ? object->GetComponent<T>() : nullptr;
}

// The part at path under root, which the layout must have.
inline engine::Object& Part(const engine::Object& root, std::string_view path) {
    engine::Object* object = root.Find(path);
    assert(object && "a screen's layout lacks a part it names");
    return *object;
}

// The widget T of the part at path, which the layout must have.
template <typename T>
T* PartOf(const engine::Object& root, std::string_view path) {
    engine::Object* object = root.Find(path);
    assert(object && "a screen's layout lacks a part it names");
    if (!object) return nullptr;
    T* component = object->GetComponent<T>();
    assert(component && "a part of a screen's layout lacks its widget");
    return component;
}

// The button of a part that the layout makes tappable.
engine::Button& ButtonOf(engine::Object& part);

// Runs a listener on a button's taps; does nothing for a missing button.
void OnClick(const engine::Object& root, std::string_view path, std::function<void()> listener);
// The same for a part that may be absent (null) or not tappable.
void OnClick(engine::Object* part, std::function<void()> listener);

}  // namespace widgets
