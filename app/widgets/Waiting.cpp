/*
 * Keeps one overlay behind a static pointer: Created claims it and starts it hidden, and the
 * static calls then show, hide or query that one, doing nothing before it exists. The pending
 * action is held until hiding drops it or Cancel runs it.
 */
#include "app/widgets/Waiting.h"

#include "engine/core/Object.h"
#include "engine/ui/Button.h"

using namespace engine;

Waiting* Waiting::instance = nullptr;

void Waiting::Created() {
    Owner().SetSurvivesSceneChange(true);
    if (instance && instance != this) {
        Owner().Destroy();
        return;
    }
    instance = this;
    if (Object* cancel = Owner().Find("Background/CancelButton")) {
        if (auto* button = cancel->GetComponent<Button>()) button->AddListener([this] { Cancel(); });
    }
    action = nullptr;
    Owner().SetActive(false);
}

void Waiting::OnDestroyed() {
    // A duplicate that Created turned away also ends here and must leave the live overlay's
    // pointer alone.
    if (instance == this) instance = nullptr;
}

void Waiting::ShowWaiting(Action newAction) {
    if (!instance) return;
    instance->action = std::move(newAction);
    instance->Owner().SetActive(true);
}

void Waiting::HideWaiting() {
    if (!instance) return;
    instance->action = nullptr;
    instance->Owner().SetActive(false);
}

bool Waiting::IsShown() {
    return instance && instance->Owner().ActiveSelf();
}

void Waiting::Cancel() {
    // Taken out first: the action may show the overlay again with a new one.
    Action run = std::move(action);
    action = nullptr;
    if (run) run(true);
    HideWaiting();
}
