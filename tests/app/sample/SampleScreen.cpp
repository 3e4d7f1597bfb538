// Wiring of the sample screen's widgets.
#include "app/sample/SampleScreen.h"

#include <cassert>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

// Returns a reference because the layout is a precondition: callers handle no missing part, and in
// builds that keep asserts a wrong path or a missing widget stops here.
template <typename T>
T& Part(const Object& root, const char* path) {
    Object* object = root.Find(path);
    assert(object && "the sample layout lacks a part");
    T* component = object->GetComponent<T>();
    assert(component && "a part of the sample layout lacks its widget");
    return *component;
}

}  // namespace

void SampleScreen::Created() {
    const Object& root = Owner();
    auto& count = Part<Text>(root, "Count");
    // The listener holds the Text itself by reference and counts in this screen's own field, so
    // both have to live as long as the button can still call it.
    Part<Button>(root, "TapButton").AddListener([this, &count] {
        ++taps;
        count.SetText("Taps: " + std::to_string(taps));
    });
    auto& greeting = Part<Text>(root, "Greeting");
    Part<InputField>(root, "NameField").AddEndEditListener([&greeting](const std::string& name) {
        greeting.SetText(name.empty() ? "Nobody has typed a name yet." : "Hello, " + name + "!");
    });
    Object* content = root.Find("List/Viewport/Content");
    assert(content && "the sample layout lacks its list");
    FillList(*content);
    auto& position = Part<Text>(root, "Position");
    Part<ScrollView>(root, "List").AddListener([&position](float value) {
        // Text past 47 characters is cut and still ends with a null; a value of 1 gives "List
        // position: 1.00".
        char text[48];
        std::snprintf(text, sizeof text, "List position: %.2f", value);
        position.SetText(text);
    });
}

// Rows named Row1, Row2, ... in alternating shades, so the list shows its
// scrolling and tests can pick a row by name.
void SampleScreen::FillList(Object& content) {
    // Rows count from 1, so a count of zero or less adds nothing to the list.
    for (int i = 1; i <= rows; ++i) {
        Object* row = GetEngine().GetScenes().Clone(rowTemplate, &content);
        if (!row) return;  // the clone logged why
        row->SetName("Row" + std::to_string(i));
        // Row1 gets 0.08 and Row2 0.16; a row without an Image stays unshaded, while the Text
        // below is required.
        if (auto* shade = row->GetComponent<Image>()) shade->SetColor({1, 1, 1, i % 2 ? 0.08f : 0.16f});
        Part<Text>(*row, "Text").SetText("Row " + std::to_string(i) + " of the scroll list");
    }
}
