// A face-down deck card on the table: shows its pack's back and, when tapped,
// hands its pose to the session, which opens the card view on it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

class SelectCard : public engine::Component {
public:
    static constexpr const char* TypeName = "SelectCard";
    static void DescribeFields(engine::FieldList<SelectCard>& f) { f.Add("cardMode", &SelectCard::cardMode); }

    void Created() override;

    // Pack number, -1 the rate-us card, -2 a custom card.
    void InitCard(int mode);
    void OnTapped();

    int cardMode = 0;
};
