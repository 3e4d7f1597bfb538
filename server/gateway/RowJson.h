// One row of an answer written as JSON, the same for both stores: each store
// hands its row as typed column values (IsNull, Int, Text by column index),
// and the member names, order and types come from the compiled statement, so
// the bodies agree byte for byte.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

#include "server/gateway/JsonText.h"
#include "server/gateway/Policy.h"

namespace server::gateway {

inline void AppendInt(std::string& out, std::int64_t value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    out.append(buffer, end);
}

template <typename Row>
void AppendJsonRow(std::string& out, const Row& row, const CompiledStatement& compiled) {
    out += '{';
    for (std::size_t c = 0; c < compiled.resultColumns.size(); ++c) {
        const ColumnDef& column = *compiled.resultColumns[c];
        const int index = static_cast<int>(c);
        if (c > 0) out += ',';
        out += '"';
        out += column.name;
        out += "\":";
        if (row.IsNull(index)) {
            out += "null";
        } else if (column.type == ColumnType::Integer) {
            AppendInt(out, row.Int(index));
        } else if (column.type == ColumnType::Boolean) {
            out += row.Int(index) != 0 ? "true" : "false";
        } else {
            AppendJsonString(out, row.Text(index));
        }
    }
    out += '}';
}

}  // namespace server::gateway
