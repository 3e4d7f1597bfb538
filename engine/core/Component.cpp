// What every component does the same way: reaching its scene's services and
// starting tasks owned by its object.
#include "engine/core/Component.h"

#include <cassert>

#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/task/TaskScheduler.h"

namespace engine {

Engine& Component::GetEngine() const {
    assert(owner && "Component::GetEngine: the component is not on an object");
    assert(owner->World() && "Component::GetEngine: the object is not in an engine's scene");
    return owner->World()->GetServices().Get<Engine>();
}

const ServiceRegistry& Component::Services() const {
    assert(owner && owner->World() && "Component::Service: the object is not in a scene");
    return owner->World()->GetServices();
}

bool Component::HasWorld() const {
    return owner && owner->World();
}

void Component::StartTask(Task task) {
    assert(owner && "Component::StartTask: the component is not on an object");
    assert(owner->IsInWorld() && owner->World() &&
           "a task can be owned only by an object of a running scene");
    if (owner->IsDestroyPending()) return;  // the Task's destructor frees it unrun
    Service<TaskScheduler>().Start(std::move(task), owner);
}

}  // namespace engine
