// Layout files: the JSON form of an object tree, for scenes and templates
// under assets/layouts/ ("MainMenu.json", "templates/CardDown.json").
//
// One file holds one object, the root of the tree:
//
//   {
//     "name": "Canvas",                 required; no "/" in it
//     "active": true,                   default true
//     "anchorMin": [0, 0],              fractions of the parent's rectangle,
//     "anchorMax": [1, 1],              0,0 top-left, 1,1 bottom-right
//     "anchor": [0.5, 0.5],             sets anchorMin and anchorMax at once
//     "pivot": [0.5, 0.5],              fraction of the own rectangle
//     "pos": [0, 0],                    pivot offset from the anchors, units, y down
//     "size": [100, 100],               size (or, with stretched anchors, the
//                                       amount added to the anchored span)
//     "rotation": 45,                   z in degrees, clockwise; or [x, y, z]
//     "scale": 1,                       uniform; or [x, y] or [x, y, z]
//     "surviveSceneChange": false,      kept when another scene loads
//     "comment": "...",                 ignored
//     "components": [ { "type": "Button", "interactable": false }, ... ],
//     "children": [ { ...object... }, ... ]
//   }
//
// Defaults: the root of a file stretches over its parent's whole rectangle
// (anchorMin 0,0, anchorMax 1,1, size 0,0, so a scene's root is the whole
// window); every other object is 100 x 100 units centred in its parent. Each
// component is its registered type name plus the fields that type declares,
// with values as Fields.h reads them: colours are [r, g, b, a] from 0 to 1,
// object references are paths from the file's root ("safearea/back_btn",
// null for none), template references are layout names
// ("templates/CardDown").
//
// Anything else is an error naming the file and the object path, for example
//   assets/layouts/MainMenu.json: Canvas/safearea/back_btn: Button: unknown field "colour"
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/Result.h"
#include "engine/core/Object.h"

namespace engine {

class ComponentRegistry;

// Reads and parses a layout file; a missing or malformed file is an error
// naming it.
Result<nlohmann::json> ReadLayoutFile(const std::filesystem::path& file);

struct LayoutContext {
    const ComponentRegistry& registry;
    // Messages start with this (the file's path).
    std::string label;
    // Whether a template layout of this name exists; template references are
    // checked against it when set.
    std::function<bool(std::string_view)> templateExists;
};

// Builds the tree of a parsed layout: objects with their components and
// fields set and their object references resolved. The tree is detached: no
// component has been created or started yet.
Result<std::unique_ptr<Object>> BuildLayout(const nlohmann::json& layout, const LayoutContext& context);

// Whether a layout name is well formed: segments of letters, digits, "_",
// "-", " " and "." separated by "/", none of them empty, "." or "..".
bool IsLayoutName(std::string_view name);

}  // namespace engine
