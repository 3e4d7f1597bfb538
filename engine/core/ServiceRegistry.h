// The services a scene's components can reach, by type: each layer above the
// core registers what it offers (the input, the resources, the localisation,
// the composition root for the game's components) and a component asks only
// for types its own layer can name, so the lookup never runs upward.
//
//   Resources& resources = Service<Resources>();   // in a component
#pragma once

#include <cassert>
#include <vector>

namespace engine {

class ServiceRegistry {
public:
    // Registers (or replaces) the service of type T; it must outlive its use.
    template <typename T>
    void Provide(T* service) {
        for (auto& entry : entries) {
            if (entry.key == Key<T>()) {
                entry.service = service;
                return;
            }
        }
        entries.push_back({Key<T>(), service});
    }

    // The service of type T, or null when none is registered.
    template <typename T>
    T* Find() const {
        for (const auto& entry : entries) {
            if (entry.key == Key<T>()) return static_cast<T*>(entry.service);
        }
        return nullptr;
    }

    template <typename T>
    T& Get() const {
        T* found = Find<T>();
        assert(found && "ServiceRegistry::Get: no service of this type is registered");
        return *found;
    }

private:
    // One address per type, without RTTI and for types only declared here.
    template <typename T>
    static const void* Key() {
        static const char tag = 0;
        return &tag;
    }

    struct Entry {
        const void* key;
        void* service;
    };
    std::vector<Entry> entries;
};

}  // namespace engine
