// The alert is built from the engine's own widgets, once, and then shown and
// hidden; its buttons close it first and then run their action, so an
// action may show another alert or load another scene.
//
// The dialog is laid out in layout units around the window's centre, as
// tall as its title and message need, so a tall phone shows no empty band
// and a long message is not cut; in a window too low for it (a landscape
// desktop window) the whole dialog is scaled down to fit.
#include "engine/ui/Alerts.h"

#include <algorithm>
#include <cmath>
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
const Color kAction{1.0f, 0.478f, 0.349f, 1};  // the layouts' accent
const Color kQuiet{0.33f, 0.28f, 0.45f, 1};

// Sizes in layout units.
constexpr float kMaxWidth = 468;   // the dialog's width on a portrait phone
constexpr float kSideMargin = 36;  // the window's edge to the dialog, at least
constexpr float kSafeMargin = 24;  // above and below the dialog, at least
constexpr float kPadding = 28;     // the dialog's edge to its parts
constexpr float kButtonHeight = 88;
constexpr float kButtonGap = 16;
constexpr float kMaxMessage = 520;  // a longer message shrinks its type

// Centres a part at an offset from the window's centre, drawn at scale s.
void PlaceAt(Object& object, Vec2 offset, Vec2 size, float s) {
    Transform& t = object.GetTransform();
    t.anchorMin = {0.5f, 0.5f};
    t.anchorMax = {0.5f, 0.5f};
    t.pivot = {0.5f, 0.5f};
    t.anchoredPosition = {offset.x * s, offset.y * s};
    t.sizeDelta = size;
    t.localScale = {s, s, 1};
}

// How tall a label's text is at this width, in layout units.
float TextHeight(Object& object, float width, float limit) {
    Transform& t = object.GetTransform();
    t.sizeDelta = {width, limit};
    const TextLayout& laid = object.GetComponent<Text>()->CurrentLayout();
    const float scale = t.CanvasScale();
    if (laid.lines.empty() || scale <= 0) return 0;
    return std::min(limit, std::ceil((laid.bounds.y + laid.bounds.h) / scale));
}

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

    Object& panel = Place(alert, "Panel", {0.5f, 0.5f}, {0.5f, 0.5f});
    Image& panelImage = panel.AddComponent<Image>();
    panelImage.SetSprite("UI/Rounded");
    panelImage.SetSlice(24);
    panelImage.SetColor(kPanel);

    Label(Place(alert, "Title", {0.5f, 0.5f}, {0.5f, 0.5f}), 32, true, kTitle)
        .SetAlignment(TextAlign::Center, TextVerticalAlign::Top);
    Label(Place(alert, "Message", {0.5f, 0.5f}, {0.5f, 0.5f}), 26, false, kMessage)
        .SetAlignment(TextAlign::Center, TextVerticalAlign::Top);

    auto button = [&](const char* name, Color color, Color ink, bool positive) {
        Object& object = Place(alert, name, {0.5f, 0.5f}, {0.5f, 0.5f});
        Image& image = object.AddComponent<Image>();
        image.SetSprite("UI/Rounded");
        image.SetSlice(24);
        image.SetColor(color);
        object.AddComponent<Button>().AddListener([this, positive] { Choose(positive); });
        Text& label = Label(Place(object, "Label", {0.05f, 0}, {0.95f, 1}), 26, true, ink);
        label.SetMinFontSize(18);
    };
    button("Negative", kQuiet, kMessage, false);
    button("Positive", kAction, kInk, true);
    root = &alert;
}

void Alerts::Show(AlertDialog dialog) {
    if (!root) Build();
    current = std::move(dialog);
    root->Find("Title")->GetComponent<Text>()->SetText(current.title);
    root->Find("Message")->GetComponent<Text>()->SetText(current.message);
    root->Find("Positive/Label")->GetComponent<Text>()->SetText(current.positiveLabel);
    root->Find("Negative/Label")->GetComponent<Text>()->SetText(current.negativeLabel);
    const auto look = [this](const char* name, bool accent) {
        Object* button = root->Find(name);
        button->GetComponent<Image>()->SetColor(accent ? kAction : kQuiet);
        button->Find("Label")->GetComponent<Text>()->SetColor(accent ? kInk : kMessage);
    };
    look("Positive", !current.positiveLoses);
    look("Negative", current.positiveLoses);
    laidFor = {-1, -1};
    KeepOnTop();
    root->SetActive(true);
    Layout();
}

void Alerts::Layout() {
    if (!root) return;
    const Vec2 window = root->GetTransform().RectSize();
    if (window == laidFor) return;
    laidFor = window;
    Object& title = *root->Find("Title");
    Object& message = *root->Find("Message");
    const float width = std::min(kMaxWidth, window.x - 2 * kSideMargin);
    const float inner = width - 2 * kPadding;
    title.GetComponent<Text>()->SetMinFontSize(22);
    message.GetComponent<Text>()->SetMinFontSize(18);
    const float titleHeight = std::max(40.0f, TextHeight(title, inner, 200));
    const float messageHeight = TextHeight(message, inner, kMaxMessage);
    const float gap = messageHeight > 0 ? 12.0f : 0.0f;
    const float height = kPadding + titleHeight + gap + messageHeight + 24 + kButtonHeight + kPadding;
    const float room = window.y - 2 * kSafeMargin;
    const float s = room > 0 && height > room ? room / height : 1.0f;

    // Offsets from the dialog's centre, top to bottom.
    float y = -height * 0.5f + kPadding;
    PlaceAt(*root->Find("Panel"), {0, 0}, {width, height}, s);
    PlaceAt(title, {0, y + titleHeight * 0.5f}, {inner, titleHeight}, s);
    y += titleHeight + gap;
    PlaceAt(message, {0, y + messageHeight * 0.5f}, {inner, messageHeight}, s);
    y += messageHeight + 24;
    const float buttonWidth = (inner - kButtonGap) * 0.5f;
    const float buttonY = y + kButtonHeight * 0.5f;
    PlaceAt(*root->Find("Negative"), {-(buttonWidth + kButtonGap) * 0.5f, buttonY},
            {buttonWidth, kButtonHeight}, s);
    PlaceAt(*root->Find("Positive"), {(buttonWidth + kButtonGap) * 0.5f, buttonY},
            {buttonWidth, kButtonHeight}, s);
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
    if (root->ActiveSelf()) Layout();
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
