// How a component declares the fields that layout files may set.
//
//   class Button : public Component {
//   public:
//       static constexpr const char* TypeName = "Button";
//       static void DescribeFields(FieldList<Button>& f) {
//           f.Add("interactable", &Button::interactable);
//       }
//       bool interactable = true;
//   };
//
// and once, at start-up: registry.Register<Button>(). The layout loader
// rejects any field not declared here, and any value of the wrong kind.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"
#include "engine/core/Result.h"

namespace engine {

class Object;
class Scene;

// A reference from one layout object to another, written in a layout file as
// a path from the root of the file ("safearea/back_btn"); resolved after the
// whole tree exists.
struct ObjectRef {
    std::string path;
    Object* target = nullptr;
    Object* operator->() const { return target; }
    explicit operator bool() const { return target != nullptr; }
};

// A reference to a template layout by name ("templates/CardDown"); cloned on
// demand with Scene::Clone.
struct TemplateRef {
    std::string name;
    explicit operator bool() const { return !name.empty(); }
};

// A field as the loader sees it: a name and a setter from JSON that reports a
// bad value in words ("expected a number").
template <typename T>
class FieldList {
public:
    using Setter = std::function<Result<void>(T&, const nlohmann::json&)>;
    struct Field {
        std::string name;
        Setter set;
    };

    // Supported member types: bool, int, float, std::string, Vec2, Vec3,
    // Color, ObjectRef, TemplateRef. Defined in Fields.inl by the loader.
    template <typename M>
    void Add(std::string name, M T::*member);

    const std::vector<Field>& Entries() const { return fields; }

private:
    std::vector<Field> fields;
};

}  // namespace engine
