// The statement builders. They are where text typed by a user enters a
// statement, so every value goes in only as a value literal.
#include "app/net/Special.h"

#include <cassert>

namespace {

void AssertWellFormed(std::string_view table, const FieldValues& dic) {
    assert(!dic.empty() && "a statement needs at least one field/value pair");
    assert(table.find('`') == std::string_view::npos && "table names never hold a backquote");
    for (size_t i = 0; i < dic.size(); ++i) {
        assert(dic[i].first.find('`') == std::string::npos && "field names never hold a backquote");
        for (size_t j = 0; j < i; ++j) {
            assert(dic[j].first != dic[i].first && "field names are unique within one statement");
        }
    }
    (void)table;
}

std::string Quoted(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 2);
    out += '`';
    out += name;
    out += '`';
    return out;
}

// Both lists are built the same way: one item and a separating comma per
// pair, then the last comma cut off.
void CutLastComma(std::string& list) {
    assert(!list.empty() && list.back() == ',');
    list.pop_back();
}

}  // namespace

std::string Special::ValueLiteral(std::string_view value) {
    // Our content server reads the backslash as an ordinary character inside
    // string literals; only the single quote needs doubling. A server whose
    // SQL treated the backslash as an escape would need it doubled here too.
    std::string out;
    out.reserve(value.size() + 2);
    out += '\'';
    for (char c : value) {
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

std::string Special::CreateInsertString(std::string_view strTable, const FieldValues& dic) {
    AssertWellFormed(strTable, dic);
    std::string fields;
    std::string values;
    for (const auto& [field, value] : dic) {
        fields += Quoted(field);
        fields += ',';
        values += ValueLiteral(value);
        values += ',';
    }
    CutLastComma(fields);
    CutLastComma(values);
    return "INSERT INTO " + Quoted(strTable) + " (" + fields + ") VALUES (" + values + ");";
}

std::string Special::CreateUpdateString(std::string_view strTable, const FieldValues& dic, int id) {
    AssertWellFormed(strTable, dic);
    std::string assignments;
    for (const auto& [field, value] : dic) {
        assignments += Quoted(field);
        assignments += '=';
        assignments += ValueLiteral(value);
        assignments += ',';
    }
    CutLastComma(assignments);
    return "UPDATE " + Quoted(strTable) + " SET " + assignments + " WHERE id = " + std::to_string(id);
}

std::string Special::WithOwner(std::string_view statement, std::string_view writerId) {
    assert(!statement.empty() && statement.back() != ';' && "the owner condition joins the WHERE clause");
    std::string out(statement);
    out += " AND `user` = ";
    out += ValueLiteral(writerId);
    return out;
}
