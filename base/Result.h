// Expected failures as values: files, the database and HTTP report through
// Result instead of throwing, so nothing unwinds across a screen or a frame.
// Shared by the engine, the game and the server, which all spell it
// engine::Result (the alias below); base::Result is the same type.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace base {

struct Error {
    std::string message;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state(std::move(value)) {}
    Result(Error error) : state(std::move(error)) {}

    bool Ok() const { return std::holds_alternative<T>(state); }
    explicit operator bool() const { return Ok(); }

    T& Value() {
        assert(Ok() && "Value() of a failed Result");
        return std::get<T>(state);
    }
    const T& Value() const {
        assert(Ok() && "Value() of a failed Result");
        return std::get<T>(state);
    }
    const std::string& ErrorText() const {
        assert(!Ok() && "ErrorText() of a successful Result");
        return std::get<Error>(state).message;
    }

private:
    std::variant<T, Error> state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error(std::move(error)) {}

    bool Ok() const { return !error.has_value(); }
    explicit operator bool() const { return Ok(); }
    const std::string& ErrorText() const {
        assert(!Ok() && "ErrorText() of a successful Result");
        return error->message;
    }

private:
    std::optional<Error> error;
};

}  // namespace base

namespace engine {
using base::Error;
using base::Result;
}  // namespace engine
