// The harness's script: plain text, one step a line, so that anyone can
// drive the real app headless without writing C++.
//
//   # a comment; blank lines are ignored
//   load MainMenu                 replace the scene
//   step 10                       run 10 frames of 1/60 s
//   step 3 0.5                    run 3 frames of 0.5 s each
//   tap Canvas/safearea/play      press and release at the object's centre
//   type Canvas/name "Ann"        focus the field, type, end the edit
//   drag Canvas/list 0 -300       press on the object, move by dx dy, release
//   expect-text Canvas/title "Hello"
//   expect-active Canvas/panel
//   expect-inactive Canvas/panel
//   expect-log "Switch age"       a diagnostic log line so far contains this
//   screenshot shots/menu.png     save the current frame
//   wait-until active Canvas/panel 120      step frames until it holds,
//   wait-until inactive Canvas/panel 120    at most N frames
//   wait-until text Canvas/title "Hi" 120
//
// Texts are in double quotes; inside them \" is a quote and \\ a backslash.
#pragma once

#include <string>
#include <vector>

#include "base/Result.h"

namespace engine {

struct ScriptStep {
    enum class Kind {
        Load,
        Step,
        Tap,
        Type,
        Drag,
        ExpectText,
        ExpectActive,
        ExpectInactive,
        ExpectLog,
        Screenshot,
        WaitActive,
        WaitInactive,
        WaitText,
    };
    Kind kind = Kind::Step;
    int line = 0;        // line number in the script, for messages
    std::string source;  // the line as written
    std::string path;    // object path, scene name or file name
    std::string text;    // expected or typed text
    int frames = 1;      // step count or frame limit
    float frameSeconds = 1.0f / 60.0f;
    float dx = 0;
    float dy = 0;
};

// Parses a whole script; an error names the line and what is wrong.
Result<std::vector<ScriptStep>> ParseScript(const std::string& text);

}  // namespace engine
