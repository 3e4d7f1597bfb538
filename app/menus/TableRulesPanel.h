// The "Table rules" panel the pack screen opens beside its rules panel: the
// table's own options (a cap on each player's sips, whose turn it is). Each
// tap of an option steps it to its next value and stores it at once; the
// close button and the back key remove the panel.
#pragma once

#include "app/data/TableRules.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {
class Text;
}

class TableRulesPanel : public engine::Component {
public:
    static constexpr const char* TypeName = "TableRulesPanel";
    static void DescribeFields(engine::FieldList<TableRulesPanel>&) {}

    void Created() override;

    void NextSipCap();
    void ToggleTurnOrder();
    const table_rules::Rules& Rules() const { return rules; }

private:
    void Store();
    void ShowValues();

    table_rules::Rules rules;
    engine::Text* capValue = nullptr;
    engine::Text* turnValue = nullptr;
};
