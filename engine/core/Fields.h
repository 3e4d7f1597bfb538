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
// and once, at start-up: registry.Register<Button>() (ComponentRegistry.h).
// The layout loader rejects any field not declared here, and any value of the
// wrong kind. DescribeFields must be public (the registry looks for it); a
// component without fields may leave it out.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/Result.h"
#include "engine/core/Math.h"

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
// demand with SceneManager::Clone.
struct TemplateRef {
    std::string name;
    explicit operator bool() const { return !name.empty(); }
};

namespace detail {
// Readers of one JSON value into a field, for each supported member type;
// the error says what was expected ("expected a number"). Defined in
// Fields.cpp, so this header needs only the forward declarations of JSON.
Result<void> ReadField(const nlohmann::json& value, bool& out);
Result<void> ReadField(const nlohmann::json& value, int& out);
Result<void> ReadField(const nlohmann::json& value, float& out);
Result<void> ReadField(const nlohmann::json& value, std::string& out);
Result<void> ReadField(const nlohmann::json& value, Vec2& out);
Result<void> ReadField(const nlohmann::json& value, Vec3& out);
Result<void> ReadField(const nlohmann::json& value, Color& out);
Result<void> ReadField(const nlohmann::json& value, ObjectRef& out);
Result<void> ReadField(const nlohmann::json& value, TemplateRef& out);

// Calls each(index, element) for the elements of a JSON array, stopping at
// the first error; an error too when the value is not an array.
Result<void> ForEachElement(const nlohmann::json& value,
                            const std::function<Result<void>(size_t, const nlohmann::json&)>& each);

// Lists of any supported type: a JSON array.
template <typename M>
Result<void> ReadField(const nlohmann::json& value, std::vector<M>& out) {
    std::vector<M> read;
    auto result = ForEachElement(value, [&read](size_t index, const nlohmann::json& element) -> Result<void> {
        M item{};
        auto one = ReadField(element, item);
        if (!one) return Error{"element " + std::to_string(index) + ": " + one.ErrorText()};
        read.push_back(std::move(item));
        return {};
    });
    if (!result) return result;
    out = std::move(read);
    return {};
}

inline void CollectRefs(ObjectRef& ref, std::vector<ObjectRef*>& out) {
    out.push_back(&ref);
}
inline void CollectRefs(std::vector<ObjectRef>& refs, std::vector<ObjectRef*>& out) {
    for (auto& ref : refs) out.push_back(&ref);
}
template <typename M>
void CollectRefs(M&, std::vector<ObjectRef*>&) {}

inline void CollectTemplates(TemplateRef& ref, std::vector<TemplateRef*>& out) {
    out.push_back(&ref);
}
inline void CollectTemplates(std::vector<TemplateRef>& refs, std::vector<TemplateRef*>& out) {
    for (auto& ref : refs) out.push_back(&ref);
}
template <typename M>
void CollectTemplates(M&, std::vector<TemplateRef*>&) {}
}  // namespace detail

// A field as the loader sees it: a name, a setter from JSON that reports a
// bad value in words ("expected a number"), a copy from another instance
// (for cloning an object of a scene) and the object references it holds
// (resolved once the whole tree exists).
template <typename T>
class FieldList {
public:
    using Setter = std::function<Result<void>(T&, const nlohmann::json&)>;
    struct Field {
        std::string name;
        Setter set;
        std::function<void(T&, const T&)> copy;
        std::function<void(T&, std::vector<ObjectRef*>&)> refs;
        std::function<void(T&, std::vector<TemplateRef*>&)> templates;
    };

    // Supported member types: bool, int, float, std::string, Vec2, Vec3,
    // Color, ObjectRef, TemplateRef, and std::vector of any of these. A
    // member of another type does not compile.
    template <typename M>
    void Add(std::string name, M T::*member) {
        Field field;
        field.name = std::move(name);
        field.set = [member](T& target, const nlohmann::json& value) {
            return detail::ReadField(value, target.*member);
        };
        field.copy = [member](T& target, const T& source) { target.*member = source.*member; };
        field.refs = [member](T& target, std::vector<ObjectRef*>& out) {
            detail::CollectRefs(target.*member, out);
        };
        field.templates = [member](T& target, std::vector<TemplateRef*>& out) {
            detail::CollectTemplates(target.*member, out);
        };
        fields.push_back(std::move(field));
    }

    const std::vector<Field>& Entries() const { return fields; }

private:
    std::vector<Field> fields;
};

}  // namespace engine
