// The nesting count: one pass, no allocation.
#include "base/JsonDepth.h"

namespace base {

bool JsonNestsAtMost(std::string_view text, std::size_t maxDepth) {
    std::size_t depth = 0;
    bool within = true;
    ForEachJsonStructure(text, [&](std::size_t, char c) {
        if (c == '[' || c == '{') {
            within = ++depth <= maxDepth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;  // an unbalanced closer is the parser's to refuse
        }
        return within;
    });
    return within;
}

}  // namespace base
