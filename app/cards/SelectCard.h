// A face-down deck card on the table: shows its pack's back and, when tapped,
// hands its pose to the table it lies on, which opens the card view on it.
#pragma once

#include <functional>
#include "engine/core/Component.h"

#include "engine/core/Fields.h"

namespace engine {
class Transform;
}

class SelectCard : public engine::Component {
public:
    static constexpr const char* TypeName = "SelectCard";
    static void DescribeFields(engine::FieldList<SelectCard>& f) { f.Add("cardMode", &SelectCard::cardMode); }

    void Created() override;

    // Pack number, -1 the rate-us card, -2 a custom card.
    void InitCard(int mode);
    void OnTapped();

    // Raised by a tap with the card's pose and mode; the table that dealt
    // the card answers whether it opened it. Without a table taps do nothing.
    std::function<bool(const engine::Transform&, int)> onTapped;

    int cardMode = 0;
};
