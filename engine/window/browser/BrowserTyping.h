// Typing in the browser. A phone shows its keyboard only for a focused text
// field of the page, and its keyboard sends text as input events, not as key
// presses: while a field of the game has the focus, the page focuses a hidden
// field of its own (web/page.js) and hands what is typed there to these
// functions, which queue it as SDL's own text and key events, so the window
// reads typing one way on every platform.
#pragma once

namespace engine {

// Shows or hides the phone's keyboard (focuses or leaves the hidden field).
void BrowserTyping(bool active);

}  // namespace engine

extern "C" {
// UTF-8 text typed into the hidden field.
void fendry_typed_text(const char* text);
// A key of the field with no text: 0 Enter, 1 Backspace.
void fendry_typed_key(int key);
// The browser's back (a phone's back gesture): queued as the phone's back
// key, which the game reads as it reads Escape.
void fendry_back();
}
