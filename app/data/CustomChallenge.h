// One card a user wrote, as stored on the content server under the device's
// writer id.
#pragma once

#include <cstdint>
#include <string>

namespace CustomChallengeClass {

class CustomChallenge {
public:
    std::int32_t id = 0;    // row id on the content server
    std::string content;    // the statement as written
    std::string language;   // language name it was written in
    std::int32_t ison = 0;  // 1 switched on in the editor, 0 off

    friend bool operator==(const CustomChallenge&, const CustomChallenge&) = default;
};

}  // namespace CustomChallengeClass
