/*
 * Fills and closes the screen that opens a round. Created looks the screen's parts up by name once
 * and keeps the pointers, so ShowNewRound has to run after it. A part the layout lacks stays null
 * and is skipped. Closing runs the onClosed callback first and then destroys the owner.
 */
#include "app/session/RoundObjManage.h"

#include <string>
#include <string_view>

#include "app/data/GameData.h"
#include "app/data/SoftTerm.h"
#include "engine/Engine.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

// The part of that name anywhere in the screen (they sit on its panel).
Object* Named(const Object& object, std::string_view name) {
    // Depth first: a child's whole subtree is searched before its next sibling, so the first match
    // in that order wins when names repeat. The starting object itself is not tested.
    for (size_t i = 0; i < object.ChildCount(); ++i) {
        Object* child = object.Child(i);
        if (child->Name() == name) return child;
        if (Object* found = Named(*child, name)) return found;
    }
    return nullptr;
}

}  // namespace

void RoundObjManage::Created() {
    if (Object* close = Named(Owner(), "CloseButton")) {
        if (auto* button = close->GetComponent<Button>()) button->AddListener([this] { DestroyObj(); });
    }
    if (Object* title = Named(Owner(), "RoundText")) round_tmp = title->GetComponent<Text>();
    if (Object* sips = Named(Owner(), "SipNumberText")) drinksips_tmp = sips->GetComponent<Text>();
    number = Named(Owner(), "Number");
    sipCount = Named(Owner(), "SipCount");
    drinkIcon = Named(Owner(), "DrinkIcon");
}

// Rounds 1 to 4 are worth their own number, so round 3 gives 3; round 5 or a number out of range
// gives 0, which hides the count in ShowNewRound.
int RoundObjManage::SipsPerCard(int roundNumber) {
    return roundNumber >= 1 && roundNumber <= 4 ? roundNumber : 0;
}

void RoundObjManage::ShowNewRound(int roundNumber) {
    auto& texts = GetEngine().GetLocalization();
    const std::string n = std::to_string(roundNumber);
    if (round_tmp) round_tmp->SetText(texts.Text("Gameplay/Round" + n));
    if (drinksips_tmp) drinksips_tmp->SetText(texts.Text(SoftTerm(texts, "Gameplay/DrinkNumber Info" + n)));
    if (number) {
        if (auto* label = number->GetComponent<Text>()) label->SetText(n);
    }
    // The icon holds the number of sips; in soft mode it is a point's star.
    const int sips = SipsPerCard(roundNumber);
    if (sipCount) {
        sipCount->SetActive(sips > 0);
        if (auto* label = sipCount->GetComponent<Text>()) label->SetText(std::to_string(sips));
    }
    if (drinkIcon) {
        if (auto* icon = drinkIcon->GetComponent<Image>())
            icon->SetSprite(GameData::Soft() ? "UI/Icons/Star" : "UI/Icons/Drink");
    }
}

void RoundObjManage::ShowOffline() {
    // The kept pointer makes later calls do nothing; without a "Panel" the mark hangs on the
    // screen itself.
    if (offlineMark) return;
    Object* panel = Named(Owner(), "Panel");
    offlineMark =
        GetEngine().GetScenes().Clone(TemplateRef{"templates/OfflineMark"}, panel ? panel : &Owner());
}

void RoundObjManage::DestroyObj() {
    // Two taps in one slow frame reach the button before its removal.
    if (closed) return;
    // Set before the callback, so a callback that calls back in here returns at once.
    closed = true;
    if (onClosed) onClosed();
    Owner().Destroy();
}
