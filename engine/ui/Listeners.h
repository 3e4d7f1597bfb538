// The listeners of a widget's event, run in the order they were added.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <typename... Args>
class Listeners {
public:
    using Listener = std::function<void(Args...)>;

    void Add(Listener listener) { list.push_back(std::move(listener)); }
    void Clear() { list.clear(); }
    std::size_t Count() const { return list.size(); }

    // A listener may add or remove listeners; this call runs the ones present
    // when it began.
    void Run(Args... args) const {
        const auto running = list;
        for (const auto& listener : running) {
            if (listener) listener(args...);
        }
    }

private:
    std::vector<Listener> list;
};

}  // namespace engine
