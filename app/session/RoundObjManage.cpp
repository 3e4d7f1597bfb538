#include "app/session/RoundObjManage.h"

#include <string>

#include "app/session/GameManage.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

using namespace engine;

void RoundObjManage::Created() {
    if (Object* close = Owner().Find("CloseButton")) {
        if (auto* button = close->GetComponent<Button>()) button->AddListener([this] { DestroyObj(); });
    }
    if (Object* title = Owner().Find("RoundText")) round_tmp = title->GetComponent<Text>();
    if (Object* sips = Owner().Find("SipNumberText")) drinksips_tmp = sips->GetComponent<Text>();
}

void RoundObjManage::ShowNewRound(int roundNumber) {
    auto& texts = GetEngine().GetLocalization();
    const std::string n = std::to_string(roundNumber);
    if (round_tmp) round_tmp->SetText(texts.Text("Gameplay/Round" + n));
    if (drinksips_tmp) drinksips_tmp->SetText(texts.Text("Gameplay/DrinkNumber Info" + n));
    if (Object* number = Owner().Find("Number")) {
        if (auto* label = number->GetComponent<Text>()) label->SetText(n);
    }
}

void RoundObjManage::DestroyObj() {
    // Two taps in one slow frame reach the button before its removal.
    if (closed) return;
    closed = true;
    if (GameManage::instance) GameManage::instance->NewRoundScreenClosed();
    Owner().Destroy();
}
