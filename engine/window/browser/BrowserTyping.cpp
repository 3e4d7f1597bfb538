#include "engine/window/browser/BrowserTyping.h"

#include <SDL.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// What is typed between a tap on one of the game's fields and the frame
// that gives that field the focus (the page focuses its hidden field at the
// tap itself): SDL takes no text events before then, so it waits here, in
// order, and follows the tap once the field has the focus.
struct Typed {
    int key = -1;  // fendry_typed_key's, or -1 for text
    std::string text;
};
std::vector<Typed>& Waiting() {
    static std::vector<Typed> typed;
    return typed;
}
constexpr size_t kMostWaiting = 64;

void QueueText(std::string_view rest);
void QueueKey(int key);

}  // namespace

namespace engine {

void BrowserTyping(bool active) {
    if (active) {
        for (const Typed& typed : std::exchange(Waiting(), {})) {
            if (typed.key < 0) {
                QueueText(typed.text);
            } else {
                QueueKey(typed.key);
            }
        }
    }
    Waiting().clear();
    EM_ASM(
        {
            if (Module.fendryTyping) Module.fendryTyping(!!$0);
        },
        active ? 1 : 0);
}

}  // namespace engine

namespace {

// The length of the UTF-8 character that starts with this byte.
size_t CharacterLength(unsigned char lead) {
    // The high bits of the lead byte give the length: 0xE2 >> 4 is 0xE, so 3 bytes. A stray
    // continuation byte counts as 1, so the caller always moves forward.
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

void QueueText(std::string_view rest) {
    // SDL's text event holds a few characters: cut at character boundaries.
    constexpr size_t room = sizeof(SDL_TextInputEvent::text) - 1;
    while (!rest.empty()) {
        size_t take = 0;
        while (take < rest.size()) {
            const size_t next =
                std::min(CharacterLength(static_cast<unsigned char>(rest[take])), rest.size() - take);
            if (take + next > room) break;
            take += next;
        }
        if (take == 0) break;
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.timestamp = SDL_GetTicks();
        std::memcpy(event.text.text, rest.data(), take);
        event.text.text[take] = '\0';
        SDL_PushEvent(&event);
        rest.remove_prefix(take);
    }
}

// A key pressed and released, queued as SDL's own events.
void PushKey(SDL_Keycode key, SDL_Scancode scancode) {
    SDL_Event event{};
    event.key.keysym.sym = key;
    event.key.keysym.scancode = scancode;
    event.key.timestamp = SDL_GetTicks();
    event.key.state = SDL_PRESSED;
    event.type = SDL_KEYDOWN;
    SDL_PushEvent(&event);
    event.key.state = SDL_RELEASED;
    event.type = SDL_KEYUP;
    SDL_PushEvent(&event);
}

void QueueKey(int key) {
    if (key == 0)
        PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
    else
        PushKey(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
}

// Until the game's field has the focus, what is typed waits.
bool Wait(Typed typed) {
    if (SDL_IsTextInputActive()) return false;
    if (Waiting().size() < kMostWaiting) Waiting().push_back(std::move(typed));
    return true;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void fendry_typed_text(const char* text) {
    if (!text || Wait({-1, text})) return;
    QueueText(text);
}

extern "C" EMSCRIPTEN_KEEPALIVE void fendry_back() {
    PushKey(SDLK_AC_BACK, SDL_SCANCODE_AC_BACK);
}

extern "C" EMSCRIPTEN_KEEPALIVE void fendry_typed_key(int key) {
    if (Wait({key, {}})) return;
    QueueKey(key);
}
