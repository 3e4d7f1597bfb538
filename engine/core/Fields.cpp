// Reading layout values into component fields, with errors in words.
#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

namespace engine::detail {
namespace {

// The array must have exactly count numbers. They are written to out one by one, so after an error
// out may be partly filled; callers therefore pass a local array and copy it to the field only on
// success.
Result<void> ReadFloats(const nlohmann::json& value, float* out, size_t count, const char* what) {
    if (!value.is_array() || value.size() != count) return Error{std::string("expected ") + what};
    for (size_t i = 0; i < count; ++i) {
        if (!value[i].is_number()) return Error{std::string("expected ") + what};
        out[i] = value[i].get<float>();
    }
    return {};
}

}  // namespace

Result<void> ReadField(const nlohmann::json& value, bool& out) {
    if (!value.is_boolean()) return Error{"expected true or false"};
    out = value.get<bool>();
    return {};
}

Result<void> ReadField(const nlohmann::json& value, int& out) {
    // A value written as 3.0 is a floating-point number in JSON and is refused here.
    if (!value.is_number_integer()) return Error{"expected an integer"};
    // Read wide first, so that 3000000000 is seen to exceed int and refused instead of being
    // narrowed to another number.
    const auto wide = value.get<long long>();
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
        return Error{"integer out of range"};
    }
    out = static_cast<int>(wide);
    return {};
}

// Integers are numbers too, so 5 is accepted for a float field.
Result<void> ReadField(const nlohmann::json& value, float& out) {
    if (!value.is_number()) return Error{"expected a number"};
    out = value.get<float>();
    return {};
}

Result<void> ReadField(const nlohmann::json& value, std::string& out) {
    if (!value.is_string()) return Error{"expected a string"};
    out = value.get<std::string>();
    return {};
}

Result<void> ReadField(const nlohmann::json& value, Vec2& out) {
    float v[2];
    auto r = ReadFloats(value, v, 2, "an array of two numbers");
    if (r) out = {v[0], v[1]};
    return r;
}

Result<void> ReadField(const nlohmann::json& value, Vec3& out) {
    float v[3];
    auto r = ReadFloats(value, v, 3, "an array of three numbers");
    if (r) out = {v[0], v[1], v[2]};
    return r;
}

Result<void> ReadField(const nlohmann::json& value, Color& out) {
    float v[4];
    auto r = ReadFloats(value, v, 4, "a colour as four numbers [r, g, b, a] from 0 to 1");
    if (!r) return r;
    // The range is checked before out is assigned, so [1, 0.5, 0, 1.2] is refused for its last
    // channel and the field keeps its old colour.
    for (float c : v) {
        if (c < 0 || c > 1) return Error{"colour channels go from 0 to 1"};
    }
    out = {v[0], v[1], v[2], v[3]};
    return {};
}

// Only the path is stored. The target stays null until the layout builder has the whole tree and
// looks the path up; null in the file clears the reference.
Result<void> ReadField(const nlohmann::json& value, ObjectRef& out) {
    if (value.is_null()) {
        out = {};
        return {};
    }
    if (!value.is_string()) return Error{"expected an object path (a string) or null"};
    out = ObjectRef{value.get<std::string>(), nullptr};
    return {};
}

// Checks only the kind of value. Whether the name is well formed and the layout exists is checked
// by the builder when it adds the component.
Result<void> ReadField(const nlohmann::json& value, TemplateRef& out) {
    if (value.is_null()) {
        out = {};
        return {};
    }
    if (!value.is_string()) return Error{"expected a layout name (a string) or null"};
    out = TemplateRef{value.get<std::string>()};
    return {};
}

// An empty array succeeds without a call to each, so a list field given [] becomes empty.
Result<void> ForEachElement(const nlohmann::json& value,
                            const std::function<Result<void>(size_t, const nlohmann::json&)>& each) {
    if (!value.is_array()) return Error{"expected an array"};
    for (size_t i = 0; i < value.size(); ++i) {
        auto r = each(i, value[i]);
        if (!r) return r;
    }
    return {};
}

}  // namespace engine::detail
