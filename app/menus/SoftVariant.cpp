/*
 * At creation, replaces the term of the Localize on the same object with what SoftTerm returns;
 * without a Localize it does nothing.
 */
#include "app/menus/SoftVariant.h"

#include "app/data/SoftTerm.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Localize.h"

void SoftVariant::Created() {
    auto* label = Owner().GetComponent<engine::Localize>();
    if (!label) return;
    std::string term = SoftTerm(GetEngine().GetLocalization(), label->GetTerm());
    if (term != label->GetTerm()) label->SetTerm(std::move(term));
}
