// What every component does the same way: reaching its engine and starting
// tasks owned by its object.
#include "engine/core/Component.h"

#include <cassert>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/task/TaskScheduler.h"

namespace engine {

Engine& Component::GetEngine() const {
    assert(owner && "Component::GetEngine: the component is not on an object");
    Engine* engine = owner->GetEngine();
    assert(engine && "Component::GetEngine: the object is not in an engine's scene");
    return *engine;
}

void Component::StartTask(Task task) {
    assert(owner && "Component::StartTask: the component is not on an object");
    GetEngine().GetTasks().Start(std::move(task), owner);
}

}  // namespace engine
