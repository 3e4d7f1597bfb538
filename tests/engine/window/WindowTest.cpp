// The SDL backend: each SDL event reaches the Input once, as the engine's own
// event (the pointer where it is on screen, keys by the engine's names, typed
// text), other buttons and keys are left out, and closing the window asks the
// loop to quit. Runs on SDL's dummy video driver, as every test does.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/TestWorld.h"
#include "engine/input/Input.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"
#include "engine/window/Window.h"

namespace {

class Pad : public engine::Component {
public:
    static constexpr const char* TypeName = "Pad";
    static void DescribeFields(engine::FieldList<Pad>&) {}
    bool IsPointerTarget() const override { return true; }
    void OnPointerDown(engine::Vec2) override { events.push_back("down"); }
    void OnPointerUp(engine::Vec2, bool same) override { events.push_back(same ? "tap" : "up away"); }
    void OnTextInput(std::string_view text) override { events.push_back("text " + std::string(text)); }
    void OnKeyDown(std::string_view key) override { events.push_back("key " + std::string(key)); }
};

void Push(SDL_Event event) {
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

SDL_Event Button(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event Key(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    return e;
}

SDL_Event Finger(Uint32 type, SDL_TouchID device, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// The window is drawn into straight; a capture gives the last frame shown.
TEST(Window, ACaptureShowsTheLastFrameDrawn) {
    TestWorld world;
    auto opened = engine::Window::Open("test", {540, 960}, world.engine->GetResources());
    ASSERT_TRUE(opened.Ok()) << opened.ErrorText();
    engine::Renderer& renderer = opened.Value()->GetRenderer();
    EXPECT_FALSE(renderer.Capture().Ok()) << "nothing drawn yet";
    const engine::Vec2 size = renderer.OutputSize();
    struct Frame {
        engine::Color fill;
        uint8_t red, green, blue;
    };
    for (const Frame& f : {Frame{{1, 0, 0, 1}, 255, 0, 0}, Frame{{0, 0.5f, 1, 1}, 0, 128, 255}}) {
        engine::DrawList list;
        list.AddRect({0, 0, size.x / 2, size.y}, f.fill);
        renderer.background = {1, 1, 1, 1};
        renderer.Present(list);
        auto shot = renderer.Capture();
        ASSERT_TRUE(shot.Ok()) << shot.ErrorText();
        const uint8_t* left = shot.Value().At(10, 10);
        const uint8_t* right = shot.Value().At(static_cast<int>(size.x) - 10, 10);
        EXPECT_EQ((std::vector<int>{left[0], left[1], left[2]}), (std::vector<int>{f.red, f.green, f.blue}));
        EXPECT_EQ((std::vector<int>{right[0], right[1], right[2]}), (std::vector<int>{255, 255, 255}));
    }
}

TEST(Window, AFingerTapCountsOnceWhereItLanded) {
    TestWorld world;
    world.engine->GetRegistry().Register<Pad>();
    world.WriteLayout("Main", R"({"name": "Canvas", "children": [{"name": "Pad",
        "anchorMin": [0, 0], "anchorMax": [0.5, 1], "components": [{"type": "Pad"}]}]})");
    world.LoadNow("Main");
    auto opened = engine::Window::Open("test", {540, 960}, world.engine->GetResources());
    ASSERT_TRUE(opened.Ok()) << opened.ErrorText();
    engine::Window& window = *opened.Value();
    engine::Input& input = world.engine->GetInput();
    events.clear();

    // What a touch screen sends: the finger, and the mouse press and release
    // made from it.
    Push(Finger(SDL_FINGERDOWN, 1, 5, 0.25f, 0.5f));
    Push(Finger(SDL_FINGERUP, 1, 5, 0.25f, 0.5f));
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event made = Button(type, SDL_BUTTON_LEFT, 135, 480);
        made.button.which = SDL_TOUCH_MOUSEID;
        Push(made);
    }
    (void)window.PumpEvents(input);
    world.Frame();
    EXPECT_EQ(events, (Events{"down", "tap"}));
    EXPECT_FLOAT_EQ(input.PointerPosition().x, 135);
    EXPECT_FLOAT_EQ(input.PointerPosition().y, 480);

    // A finger on the right half misses the pad; one that SDL made from the
    // mouse is not a finger at all.
    events.clear();
    Push(Finger(SDL_FINGERDOWN, 1, 6, 0.75f, 0.5f));
    Push(Finger(SDL_FINGERUP, 1, 6, 0.75f, 0.5f));
    Push(Finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 0, 0.25f, 0.5f));
    Push(Finger(SDL_FINGERUP, SDL_MOUSE_TOUCHID, 0, 0.25f, 0.5f));
    (void)window.PumpEvents(input);
    world.Frame();
    EXPECT_TRUE(events.empty()) << events.front();
    EXPECT_FLOAT_EQ(input.PointerPosition().x, 405);
}

TEST(Window, FeedsEachSdlEventOnceIntoTheInput) {
    TestWorld world;
    world.engine->GetRegistry().Register<Pad>();
    // The pad covers the left half of the window.
    world.WriteLayout("Main", R"({"name": "Canvas", "children": [{"name": "Pad",
        "anchorMin": [0, 0], "anchorMax": [0.5, 1], "components": [{"type": "Pad"}]}]})");
    world.LoadNow("Main");
    auto opened = engine::Window::Open("test", {540, 960}, world.engine->GetResources());
    ASSERT_TRUE(opened.Ok()) << opened.ErrorText();
    engine::Window& window = *opened.Value();
    engine::Input& input = world.engine->GetInput();
    input.SetFocus(world.Get("Canvas/Pad").GetComponent<Pad>());
    events.clear();

    Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 300));
    Push(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 300));
    Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 300));  // not a finger
    Push(Key('K'));
    Push(Key(SDLK_RETURN));
    Push(Key(SDLK_AC_BACK));
    Push(Key(SDLK_F1));  // no engine name
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "\xC3\xA9", sizeof(text.text.text));
    Push(text);
    EXPECT_FALSE(window.PumpEvents(input)) << "no resize was pushed";
    world.Frame();
    EXPECT_EQ(events, (Events{"down", "tap", "key k", "key return", "key back", "text \xC3\xA9"}));

    // The right half is nobody's: the position is passed on as it is.
    events.clear();
    Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 400, 300));
    Push(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 400, 300));
    (void)window.PumpEvents(input);
    world.Frame();
    EXPECT_TRUE(events.empty()) << events.front();
    EXPECT_EQ(input.PointerPosition().x, 400);

    EXPECT_FALSE(window.QuitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    (void)window.PumpEvents(input);
    EXPECT_TRUE(window.QuitRequested());
}

}  // namespace
