// Reading the term again is cheap, but only done when the localisation's
// revision moved or the term changed, so steady frames do no lookups.
#include "engine/ui/Localize.h"

#include "engine/core/Object.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Text.h"

namespace engine {

void Localize::SetTerm(std::string value) {
    term = std::move(value);
    Refresh(true);
}

void Localize::Created() {
    Refresh(true);
}

void Localize::Update(float deltaSeconds) {
    (void)deltaSeconds;
    Refresh(false);
}

void Localize::Refresh(bool force) {
    if (term.empty() || !HasWorld()) return;
    Localization& localization = Service<Localization>();
    if (!force && shownRevision == localization.Revision() && shownTerm == term) return;
    Text* label = Owner().GetComponent<Text>();
    if (!label) return;
    label->SetText(localization.Text(term));
    shownTerm = term;
    shownRevision = localization.Revision();
}

}  // namespace engine
