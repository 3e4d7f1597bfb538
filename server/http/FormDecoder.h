// Decodes the body of an application/x-www-form-urlencoded POST: name=value
// pairs joined by '&', '+' for a space, %XX for any byte. Bytes outside the
// escapes pass through unchanged, so UTF-8 text arrives as it was sent.
#pragma once

#include "base/Result.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server::http {

class FormFields {
public:
    void Add(std::string name, std::string value) { fields.emplace_back(std::move(name), std::move(value)); }
    // The first field of that name; a form that repeats a name keeps its first value.
    std::optional<std::string_view> Find(std::string_view name) const;
    std::size_t Size() const { return fields.size(); }

private:
    std::vector<std::pair<std::string, std::string>> fields;
};

// An escape that is not '%' followed by two hex digits makes the whole form
// invalid: guessing what a broken client meant could change a statement.
base::Result<FormFields> DecodeForm(std::string_view body);

}  // namespace server::http
