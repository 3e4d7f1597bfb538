// The alert is built from the engine's own widgets, once, and then shown and
// hidden; its buttons close it first and then run their action, so an
// action may show another alert or load another scene.
#include "engine/ui/Alerts.h"

#include <memory>

#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

// Anchors a child to a share of its parent's rectangle.
Object& Place(Object& parent, const char* name, Vec2 min, Vec2 max) {
    Object& child = parent.AddChild(std::make_unique<Object>(name));
    Transform& t = child.GetTransform();
    t.anchorMin = min;
    t.anchorMax = max;
    t.sizeDelta = {0, 0};
    t.anchoredPosition = {0, 0};
    return child;
}

Text& Label(Object& object, float size, bool bold, Color color) {
    Text& text = object.AddComponent<Text>();
    text.SetFontSize(size);
    text.SetColor(color);
    text.SetBold(bold);
    text.SetAlignment(TextAlign::Center, TextVerticalAlign::Middle);
    return text;
}

// The game night's palette: a plum card, a gold title, a coral action.
const Color kPanel{0.22f, 0.16f, 0.34f, 1};
const Color kTitle{1.0f, 0.79f, 0.29f, 1};
const Color kMessage{0.95f, 0.93f, 0.98f, 1};
const Color kInk{0.12f, 0.10f, 0.18f, 1};
const Color kAction{1.0f, 0.48f, 0.35f, 1};
const Color kQuiet{0.33f, 0.28f, 0.45f, 1};

}  // namespace

Alerts::Alerts(SceneManager& scenes) : scenes(scenes) {}

Alerts::~Alerts() = default;

void Alerts::Build() {
    // Under the persistent root, which outlives scenes and lies over them.
    Object& sceneRoot = scenes.Persistent();
    Object& alert = Place(sceneRoot, "Alert", {0, 0}, {1, 1});
    alert.SetSurvivesSceneChange(true);
    alert.SetActive(false);
    Image& cover = alert.AddComponent<Image>();
    cover.SetColor({0, 0, 0, 0.55f});
    cover.SetBlocksPointer(true);

    Object& panel = Place(alert, "Panel", {0.07f, 0.33f}, {0.93f, 0.68f});
    Image& panelImage = panel.AddComponent<Image>();
    panelImage.SetSprite("UI/Rounded");
    panelImage.SetSlice(24);
    panelImage.SetColor(kPanel);

    Label(Place(alert, "Title", {0.12f, 0.345f}, {0.88f, 0.405f}), 28, true, kTitle);
    Label(Place(alert, "Message", {0.12f, 0.415f}, {0.88f, 0.585f}), 22, false, kMessage)
        .SetAlignment(TextAlign::Center, TextVerticalAlign::Top);

    auto button = [&](const char* name, float left, float right, Color color, Color ink, bool positive) {
        Object& object = Place(alert, name, {left, 0.59f}, {right, 0.665f});
        Image& image = object.AddComponent<Image>();
        image.SetSprite("UI/Rounded");
        image.SetSlice(24);
        image.SetColor(color);
        object.AddComponent<Button>().AddListener([this, positive] { Choose(positive); });
        Label(Place(object, "Label", {0.05f, 0}, {0.95f, 1}), 22, true, ink);
    };
    button("Negative", 0.12f, 0.48f, kQuiet, kMessage, false);
    button("Positive", 0.52f, 0.88f, kAction, kInk, true);
    root = &alert;
}

void Alerts::Show(AlertDialog dialog) {
    if (!root) Build();
    current = std::move(dialog);
    root->Find("Title")->GetComponent<Text>()->SetText(current.title);
    root->Find("Message")->GetComponent<Text>()->SetText(current.message);
    root->Find("Positive/Label")->GetComponent<Text>()->SetText(current.positiveLabel);
    root->Find("Negative/Label")->GetComponent<Text>()->SetText(current.negativeLabel);
    KeepOnTop();
    root->SetActive(true);
}

void Alerts::Close() {
    if (root) root->SetActive(false);
    current = AlertDialog{};
}

bool Alerts::IsShown() const {
    return root && root->ActiveSelf();
}

void Alerts::KeepOnTop() {
    if (!root || !root->Parent()) return;
    const size_t last = root->Parent()->ChildCount() - 1;
    if (root->SiblingIndex() != last) root->SetSiblingIndex(last);
}

void Alerts::Choose(bool positive) {
    if (!IsShown()) return;
    std::function<void()> action = positive ? std::move(current.onPositive) : std::move(current.onNegative);
    Close();
    if (action) action();
}

}  // namespace engine
