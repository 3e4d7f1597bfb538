// The card face check; see CardFace.h.
#include "tools/validate-cards/CardFace.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "engine/render/Resources.h"

namespace validate {

namespace {

// Works out the pixel box and text style a statement gets on the card, then wraps them in a
// callable that lays a statement out there and returns a reason when it overflows. FromLayout
// walks the layout JSON from the root down to the label; SizeIn needs the parent's size at every
// step, so the walk has to go from the outside in. ReadCardFace falls back to fixed numbers when
// that walk cannot be finished. MakeCardFaceCheck copies the face into the check, which keeps its
// fonts between calls.
constexpr engine::Vec2 kSmallestWindow{540, 960};

// Anything but an array of exactly two numbers gives the fallback, so a malformed value counts as
// an absent one.
engine::Vec2 Pair(const nlohmann::json& node, const char* key, engine::Vec2 fallback) {
    if (!node.contains(key)) return fallback;
    const auto& v = node[key];
    if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number())
        return {v[0].get<float>(), v[1].get<float>()};
    return fallback;
}

// An object's rectangle size inside a parent of the given size, as the
// layout loader places it: the anchored span plus "size".
engine::Vec2 SizeIn(const nlohmann::json& node, engine::Vec2 parent, bool isRoot) {
    // The root spans its whole parent and adds nothing, while a child is pinned to its parent's
    // middle. A child with none of these keys is 100 x 100, whatever its parent measures.
    engine::Vec2 min = isRoot ? engine::Vec2{0, 0} : engine::Vec2{0.5f, 0.5f};
    engine::Vec2 max = isRoot ? engine::Vec2{1, 1} : engine::Vec2{0.5f, 0.5f};
    // One "anchor" puts both corners on the same point, so the span is zero and "size" alone
    // counts. It is read first so that anchorMin and anchorMax can still override it.
    if (node.contains("anchor")) min = max = Pair(node, "anchor", min);
    min = Pair(node, "anchorMin", min);
    max = Pair(node, "anchorMax", max);
    const engine::Vec2 size = Pair(node, "size", isRoot ? engine::Vec2{0, 0} : engine::Vec2{100, 100});
    // Anchors 0 to 1 in a parent 540 wide with a size of -48 give 1 * 540 - 48 = 492, so a
    // negative size acts as a margin.
    return {(max.x - min.x) * parent.x + size.x, (max.y - min.y) * parent.y + size.y};
}

// Searches direct children only; the first match wins. The pointer leads into the caller's JSON
// and must not outlive it.
const nlohmann::json* Child(const nlohmann::json& node, const std::string& name) {
    if (!node.contains("children") || !node["children"].is_array()) return nullptr;
    for (const auto& c : node["children"])
        if (c.is_object() && c.value("name", "") == name) return &c;
    return nullptr;
}

const nlohmann::json* Component(const nlohmann::json& node, const std::string& type) {
    if (!node.contains("components") || !node["components"].is_array()) return nullptr;
    for (const auto& c : node["components"])
        if (c.is_object() && c.value("type", "") == type) return &c;
    return nullptr;
}

engine::TextAlign Align(const std::string& s) {
    return s == "center"  ? engine::TextAlign::Center
           : s == "right" ? engine::TextAlign::Right
                          : engine::TextAlign::Left;
}

engine::TextVerticalAlign VerticalAlign(const std::string& s) {
    return s == "middle"   ? engine::TextVerticalAlign::Middle
           : s == "bottom" ? engine::TextVerticalAlign::Bottom
                           : engine::TextVerticalAlign::Top;
}

std::optional<CardFace> FromLayout(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // With exceptions off, a syntax error gives a discarded value. That is no object, so the next
    // test catches it too.
    const auto root = nlohmann::json::parse(in, nullptr, false);
    if (!root.is_object()) return std::nullopt;
    const engine::Vec2 rootSize = SizeIn(root, kSmallestWindow, true);
    const auto* card = Child(root, "CardChallenge");
    const auto* centre = Child(root, "PositionTransi");
    if (!card) return std::nullopt;
    // At the end of its flight the card takes the centre target's size.
    const engine::Vec2 cardSize = SizeIn(centre ? *centre : *card, rootSize, false);
    const auto* up = Child(*card, "CardUp");
    if (!up) return std::nullopt;
    const engine::Vec2 upSize = SizeIn(*up, cardSize, false);
    const auto* content = Child(*up, "Content");
    if (!content) return std::nullopt;
    const auto* text = Component(*content, "Text");
    if (!text) return std::nullopt;
    CardFace face;
    face.box = SizeIn(*content, upSize, false);
    const float size = text->value("fontSize", 32.0f);
    const float minSize = text->value("minFontSize", 12.0f);
    face.style.face = text->value("bold", false) ? engine::FontFace::Bold : engine::FontFace::Regular;
    // At least 1, since this is the upper bound of the clamp below, which must not lie under the
    // lower one.
    face.style.pixelSize = std::max(1, static_cast<int>(std::lround(size)));
    // A label that may not shrink gets its full size as the minimum. Otherwise, without
    // minFontSize, a 20 px label may go down to 12, and a 10 px label stays at 10.
    face.style.minPixelSize = text->value("shrink", true) ? std::clamp(static_cast<int>(std::lround(minSize)),
                                                                       1, face.style.pixelSize)
                                                          : face.style.pixelSize;
    face.style.wrap = text->value("wrap", true);
    face.style.align = Align(text->value("align", std::string("left")));
    face.style.verticalAlign = VerticalAlign(text->value("verticalAlign", std::string("top")));
    const float spacing = text->value("lineSpacing", 1.0f);
    face.style.lineSpacing = spacing > 0 ? spacing : 1;
    std::ostringstream source;
    source << "the statement label of templates/CardView.json, " << face.box.x << " x " << face.box.y
           << " px at 540 x 960, " << face.style.pixelSize << " px text shrinking to "
           << face.style.minPixelSize;
    face.source = source.str();
    return face;
}

}  // namespace

CardFace ReadCardFace(const std::filesystem::path& root) {
    if (auto face = FromLayout(root / "assets/layouts/templates/CardView.json")) return *face;
    // The card face as drawn for the card view: a 420 x 588 card with a
    // 24-unit margin, the band and the progress line taking the top 120 units
    // and the like buttons the bottom 140.
    CardFace face;
    // The width is 420 - 2 * 24 = 372. The bands leave 588 - 120 - 140 = 328 units of height, of
    // which the box takes 300.
    face.box = {372, 300};
    face.style.pixelSize = 30;
    face.style.minPixelSize = 22;
    face.style.align = engine::TextAlign::Center;
    face.style.verticalAlign = engine::TextVerticalAlign::Middle;
    face.source = "the card face box 372 x 300 px, 30 px text shrinking to 22 (no templates/CardView.json)";
    return face;
}

FitCheck MakeCardFaceCheck(const std::filesystem::path& root, const CardFace& face) {
    // Shared, so copies of the check use the same Resources and keep it alive as long as one of
    // them exists.
    auto resources = std::make_shared<engine::Resources>(root / "assets");
    return [resources, face](std::string_view statement) -> std::optional<std::string> {
        // Tried before the layout, so a missing font is reported as such and not as an overflow.
        if (!resources->GetFont(face.style.face, face.style.pixelSize)) return "no font to measure with";
        const auto layout = engine::LayoutText(*resources, statement, face.box, face.style);
        if (layout.fits) return std::nullopt;
        std::ostringstream why;
        why << layout.lines.size() << " lines at " << layout.pixelSize << " px overflow " << face.source;
        return why.str();
    };
}

}  // namespace validate
