// Component types by name, as layout files name them ("Button"), with the
// fields each type declares (Fields.h). Layouts can hold only registered
// types; cloning an object of a scene copies the declared fields.
#pragma once

#include <cassert>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {

// A registered type with its fields, type-erased.
struct ComponentType {
    struct Field {
        std::string name;
        std::function<Result<void>(Component&, const nlohmann::json&)> set;
        std::function<void(Component&, const Component&)> copy;
        std::function<void(Component&, std::vector<ObjectRef*>&)> refs;
        std::function<void(Component&, std::vector<TemplateRef*>&)> templates;
    };

    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> make;
    std::vector<Field> fields;

    const Field* FindField(std::string_view fieldName) const {
        for (const auto& f : fields) {
            if (f.name == fieldName) return &f;
        }
        return nullptr;
    }
    // Every object reference the component holds in declared fields.
    void CollectRefs(Component& component, std::vector<ObjectRef*>& out) const {
        for (const auto& f : fields) f.refs(component, out);
    }
};

class ComponentRegistry {
public:
    // T needs a public default constructor and `static constexpr const char*
    // TypeName`; its fields come from `static void DescribeFields(FieldList<T>&)`
    // when it has one. Registering a type again does nothing; another type
    // under a taken name is a programmer error.
    template <typename T>
    void Register();

    const ComponentType* Find(std::string_view name) const;
    const ComponentType* Find(std::type_index type) const;
    // The registered type of a live component; null for an unregistered one.
    const ComponentType* TypeOf(const Component& component) const { return Find(typeid(component)); }

    std::vector<std::string> Names() const;

private:
    void Add(ComponentType type);

    std::map<std::string, ComponentType, std::less<>> byName;
    std::map<std::type_index, std::string> names;
};

template <typename T>
void ComponentRegistry::Register() {
    static_assert(std::is_base_of_v<Component, T>, "Register<T>: T must derive from engine::Component");
    ComponentType type;
    type.name = T::TypeName;
    type.type = typeid(T);
    type.make = [] { return std::make_unique<T>(); };
    FieldList<T> list;
    if constexpr (requires { T::DescribeFields(list); }) T::DescribeFields(list);
    for (const auto& f : list.Entries()) {
        type.fields.push_back(ComponentType::Field{
            f.name,
            [set = f.set](Component& c, const nlohmann::json& v) { return set(static_cast<T&>(c), v); },
            [copy = f.copy](Component& d, const Component& s) {
                copy(static_cast<T&>(d), static_cast<const T&>(s));
            },
            [refs = f.refs](Component& c, std::vector<ObjectRef*>& out) { refs(static_cast<T&>(c), out); },
            [templates = f.templates](Component& c, std::vector<TemplateRef*>& out) {
                templates(static_cast<T&>(c), out);
            },
        });
    }
    Add(std::move(type));
}

}  // namespace engine
