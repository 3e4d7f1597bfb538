// Parsing of harness scripts into steps.
#include "engine/harness/Script.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "base/Text.h"

namespace engine {
namespace {

// Splits a line into words; a word in double quotes may hold spaces.
Result<std::vector<std::string>> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        std::string word;
        // A quote opens a quoted word only at the start of a word; further in, it is an ordinary
        // character. An empty pair of quotes still gives a word, which is how a script asks for
        // empty text.
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                // A backslash takes the next character as it is, whatever it is, so \n gives the
                // letter n and not a line break. As the last character of the line it stands for
                // itself, and the missing quote is then reported below.
                if (c == '\\' && i < line.size()) {
                    word += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    word += c;
                }
            }
            if (!closed) return Error{"unterminated quoted text"};
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

// The number must fill the whole string: "10x", "+5", an empty string and a value too large for an
// int all fail. On failure out may still have been written, as with "10x", so callers must go by
// the result.
bool ToInt(const std::string& s, int& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

bool ToFloat(const std::string& s, float& out) {
#if defined(__cpp_lib_to_chars)
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // As in ToInt, characters left over after the number make it fail.
    return ec == std::errc() && end == s.data() + s.size();
#else
    // The browser's libc++ parses only integers with from_chars; strtof with
    // the same limits (no sign, space or words of its own).
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-' || s[0] == '.'))
        return false;
    // strtof would also take hexadecimal numbers, infinities and NaNs. Each of those spellings
    // contains one of these letters, and no plain decimal number does.
    if (s.find_first_of("xXnNiI") != std::string::npos) return false;
    // strtof sets errno on a range error but never clears it, so an old value would look like a
    // failure of this call.
    errno = 0;
    char* end = nullptr;
    const float value = std::strtof(s.c_str(), &end);
    if (errno != 0 || end != s.c_str() + s.size()) return false;
    out = value;
    return true;
#endif
}

Result<ScriptStep> ParseLine(const std::vector<std::string>& w) {
    using Kind = ScriptStep::Kind;
    ScriptStep step;
    // Needs at least one word. ParseScript guarantees it by skipping blank lines before it splits
    // them.
    const std::string& verb = w[0];
    auto arity = [&](size_t min, size_t max) -> Result<void> {
        // The verb itself is not counted: "step 3 0.5" has three words and so two arguments, which
        // fits the 1 to 2 that step allows.
        if (w.size() - 1 < min || w.size() - 1 > max) {
            return Error{
                "'" + verb + "' takes " +
                (min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max)) +
                " argument(s)"};
        }
        return {};
    };
    auto positive = [&](const std::string& s, int& out) -> Result<void> {
        // Zero is refused as well, so a parsed step count or frame limit is at least 1.
        if (!ToInt(s, out) || out < 1) return Error{"expected a positive whole number, found '" + s + "'"};
        return {};
    };

    struct Simple {
        const char* verb;
        Kind kind;
    };
    // Verbs with a single argument that goes into path, whether it is an object, a scene or a
    // file. A new verb of this shape needs only a row here and a case in Harness::Run.
    static const Simple pathOnly[] = {{"load", Kind::Load},
                                      {"tap", Kind::Tap},
                                      {"expect-active", Kind::ExpectActive},
                                      {"expect-inactive", Kind::ExpectInactive},
                                      {"screenshot", Kind::Screenshot}};
    for (const auto& s : pathOnly) {
        if (verb == s.verb) {
            if (auto r = arity(1, 1); !r) return Error{r.ErrorText()};
            step.kind = s.kind;
            step.path = w[1];
            return step;
        }
    }
    if (verb == "step") {
        if (auto r = arity(1, 2); !r) return Error{r.ErrorText()};
        step.kind = Kind::Step;
        if (auto r = positive(w[1], step.frames); !r) return Error{r.ErrorText()};
        // The duration is optional; without it the step keeps the 1/60 s default of ScriptStep.
        // The size is tested first so that w[2] is read only when it exists.
        if (w.size() == 3 && (!ToFloat(w[2], step.frameSeconds) || step.frameSeconds <= 0)) {
            return Error{"expected a frame duration in seconds, found '" + w[2] + "'"};
        }
        return step;
    }
    if (verb == "type" || verb == "expect-text") {
        // Text with spaces has to be quoted, or its words count as extra arguments: expect-text
        // with a path and Hello there unquoted has three and fails here.
        if (auto r = arity(2, 2); !r) return Error{r.ErrorText()};
        step.kind = verb == "type" ? Kind::Type : Kind::ExpectText;
        step.path = w[1];
        step.text = w[2];
        return step;
    }
    if (verb == "expect-log") {
        if (auto r = arity(1, 1); !r) return Error{r.ErrorText()};
        step.kind = Kind::ExpectLog;
        step.text = w[1];
        return step;
    }
    if (verb == "drag") {
        if (auto r = arity(3, 3); !r) return Error{r.ErrorText()};
        step.kind = Kind::Drag;
        step.path = w[1];
        // Zero and negative distances are fine, since a drag can go either way along an axis.
        if (!ToFloat(w[2], step.dx) || !ToFloat(w[3], step.dy))
            return Error{"expected two distances in pixels"};
        return step;
    }
    if (verb == "wait-until") {
        // Must come before w[1] is read, as the verb may stand alone on its line.
        if (w.size() < 2) return Error{"'wait-until' needs active, inactive or text"};
        const std::string& what = w[1];
        if (what == "active" || what == "inactive") {
            // Four words: the verb, the state, the path and the frame limit. The limit is
            // required, so no script can wait without end.
            if (w.size() != 4) return Error{"'wait-until " + what + "' takes a path and a frame limit"};
            step.kind = what == "active" ? Kind::WaitActive : Kind::WaitInactive;
            step.path = w[2];
            if (auto r = positive(w[3], step.frames); !r) return Error{r.ErrorText()};
            return step;
        }
        if (what == "text") {
            if (w.size() != 5) return Error{"'wait-until text' takes a path, a text and a frame limit"};
            step.kind = Kind::WaitText;
            step.path = w[2];
            step.text = w[3];
            if (auto r = positive(w[4], step.frames); !r) return Error{r.ErrorText()};
            return step;
        }
        return Error{"'wait-until' needs active, inactive or text, found '" + what + "'"};
    }
    return Error{"unknown step '" + verb + "'"};
}

}  // namespace

Result<std::vector<ScriptStep>> ParseScript(const std::string& text) {
    std::vector<ScriptStep> steps;
    int number = 0;
    for (auto& line : base::SplitPieces(text, '\n')) {
        // Counts blank lines and comments too, so the number matches what an editor shows.
        ++number;
        // Drops the carriage return of a Windows line ending, which would otherwise stick to the
        // last word and make a number or path wrong.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        // A # starts a comment only as the first character after the indent. Later in a line it is
        // a word like any other, so "step 10 # wait" fails with too many arguments.
        if (first == std::string::npos || line[first] == '#') continue;
        auto words = Words(line);
        if (!words) return Error{"line " + std::to_string(number) + ": " + words.ErrorText()};
        auto step = ParseLine(words.Value());
        // The first bad line ends the parse, and the caller gets no partial list of steps.
        if (!step) return Error{"line " + std::to_string(number) + ": " + step.ErrorText()};
        step.Value().line = number;
        step.Value().source = line.substr(first);
        steps.push_back(std::move(step.Value()));
    }
    return steps;
}

}  // namespace engine
