// The card face check of the validator: lays each statement out with the
// engine's text layout and fonts in the statement label of the card view
// ("CardChallenge/CardUp/Content" of assets/layouts/templates/CardView.json)
// as it stands at the centre of the smallest supported window, 540 x 960
// (the canvas is as wide as the window, so this is where a label has the
// fewest pixels). The one check that needs the engine, and the reason the
// validator is a program of its own rather than a command of the server.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/TextLayout.h"
#include "tools/validate-cards/Validate.h"

namespace validate {

struct CardFace {
    engine::Vec2 box;  // the statement label's rectangle, in pixels
    engine::TextStyle style;
    std::string source;  // where the box came from, for messages
};

// The statement label of the card view at 540 x 960. Without the layout file
// (or without the label in it) the face the layout was drawn to is used.
CardFace ReadCardFace(const std::filesystem::path& root);

// A check that owns its fonts; statements that do not fit even at the
// label's smallest size fail.
FitCheck MakeCardFaceCheck(const std::filesystem::path& root, const CardFace& face);

}  // namespace validate
