// The table of component types that layouts may name.
#include "engine/core/ComponentRegistry.h"

namespace engine {

// A type is known in two maps: names leads from the C++ type to its name, byName from the name to
// the full entry. The repeat check comes first, so registering a type twice returns before the
// assert on names.
void ComponentRegistry::Add(ComponentType type) {
    auto known = names.find(type.type);
    if (known != names.end()) return;
    assert(byName.find(type.name) == byName.end() && "ComponentRegistry: two component types share a name");
    names.emplace(type.type, type.name);
    // The key is copied out first because the next line moves type, its name included.
    std::string name = type.name;
    byName.emplace(std::move(name), std::move(type));
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : &it->second;
}

// Goes through the name to the entry, which works because Add fills both maps together.
const ComponentType* ComponentRegistry::Find(std::type_index type) const {
    auto it = names.find(type);
    return it == names.end() ? nullptr : Find(it->second);
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> out;
    for (const auto& [name, type] : byName) out.push_back(name);
    return out;
}

}  // namespace engine
