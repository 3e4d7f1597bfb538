#include "app/cards/SelectCard.h"

#include "app/cards/CardArt.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

using namespace engine;

void SelectCard::Created() {
    if (auto* button = Owner().GetComponent<Button>()) button->AddListener([this] { OnTapped(); });
}

void SelectCard::InitCard(int mode) {
    cardMode = mode;
    if (auto* image = Owner().GetComponent<Image>()) image->SetSprite(cards::CardBackPath(mode));
}

// The table reads the pose now; the removal takes effect at the end of the
// frame. A card the table refuses (its round's cards are not there yet)
// stays on the table.
void SelectCard::OnTapped() {
    if (Owner().IsDestroyPending()) return;
    if (!onTapped || !onTapped(Owner().GetTransform(), cardMode)) return;
    Owner().Destroy();
}
