// The headless harness and the script runner.
#include "engine/harness/Harness.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "base/File.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"
#include "engine/platform/Log.h"
#include "engine/render/Renderer.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

// A null object gives false at once, and a null ancestor never matches because the walk ends
// before it. Reachable relies on this when its hit test finds nothing.
bool IsSelfOrAncestor(const Object* ancestor, const Object* object) {
    for (; object; object = object->Parent()) {
        if (object == ancestor) return true;
    }
    return false;
}

// For error messages, where the quotes make an empty text or a trailing space visible. Quotes
// inside the text are left as they are.
std::string Quote(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

}  // namespace

std::filesystem::path DefaultAssetsDir() {
    return std::filesystem::path(FENDRY_SOURCE_DIR) / "assets";
}

Harness::Harness(HarnessOptions options) {
    dataDir = options.dataDir;
    // The temporary folder is created only when the caller names none. The path must be settled
    // before the engine's options are filled in, since the engine gets the same one.
    if (dataDir.empty()) dataDir = ownedDataDir.emplace("harness").Path();
    EngineOptions engineOptions;
    engineOptions.backend = Backend::Headless;
    engineOptions.assetsDir = options.assetsDir.empty() ? DefaultAssetsDir() : options.assetsDir;
    engineOptions.dataDir = dataDir;
    engineOptions.configFile = options.configFile;
    engineOptions.config = options.config;
    engineOptions.configKeys = options.configKeys;
    engineOptions.windowSize = options.screenSize;
    engineOptions.randomSeed = options.randomSeed;
    engineOptions.http = options.http;
    engineOptions.quietLog = !options.echoLog;
    engineOptions.developer = options.developer;
    engineOptions.notifications = options.notifications;
    engineOptions.analytics = options.analytics;
    engine = std::make_unique<Engine>(std::move(engineOptions));
    // Runs after the engine exists, because the registry belongs to it, and before LoadScene can
    // be called, so the game's components are known when the first scene is built. An empty
    // function is skipped.
    if (options.registerComponents) options.registerComponents(engine->GetRegistry());
}

Harness::~Harness() = default;

Result<void> Harness::LoadScene(std::string_view name) {
    auto loaded = engine->GetScenes().LoadNow(name);
    // A failed load returns before the frame, so no frame is run on its account.
    if (!loaded) return loaded;
    Step();
    return {};
}

void Harness::Step(int frames, float frameSeconds) {
    engine->RunFrames(frames, frameSeconds);
}

Object* Harness::Find(std::string_view path) const {
    return engine->GetScenes().Find(path);
}

bool Harness::IsActive(std::string_view path) const {
    const Object* object = Find(path);
    // A missing object counts as not active, and so does one waiting to be destroyed although Find
    // still returns it. As a result expect-inactive also passes for a path that does not exist.
    return object && object->ActiveInHierarchy() && !object->IsDestroyPending();
}

Result<Object*> Harness::Reachable(std::string_view path) const {
    Object* object = Find(path);
    if (!object) return Error{"no object " + std::string(path)};
    if (!object->ActiveInHierarchy()) return Error{std::string(path) + " is inactive"};
    // Tests the point that TapObject will press, so the answer here holds for the tap that follows
    // as long as no frame runs in between.
    Object* hit = engine->GetInput().HitTest(object->GetTransform().WorldCenter());
    // Kinship in either direction will do. Asking for a button may hit a target among its
    // children, and asking for a label may hit the button around it. A hit on a sibling or another
    // branch means the object is covered, and no hit at all fails both checks.
    if (!IsSelfOrAncestor(object, hit) && !IsSelfOrAncestor(hit, object)) {
        return Error{std::string(path) + " is covered by " +
                     (hit ? hit->Path() : std::string("nothing to tap"))};
    }
    return object;
}

void Harness::AwaitCloseGuard() {
    // A person taps the next thing once the screen has changed, not within
    // a double tap's interval of the tap that closed the last one. One frame
    // as long as what is left (a frame of a slow phone), not twenty short
    // ones: whole games in tests close a screen at almost every step.
    const Input& input = engine->GetInput();
    // Normally one pass is enough, since the frame lasts as long as the guard has left. The floor
    // of one millisecond keeps the clock moving when the remainder is almost zero, and the limit
    // of eight ends the loop even if the guard still holds.
    for (int frame = 0; frame < 8 && input.GuardsAfterClose(); ++frame)
        Step(1, std::max(input.CloseGuardLeft(), 1e-3f));
}

Result<void> Harness::Tap(std::string_view path) {
    AwaitCloseGuard();
    // Looked up after the guard has run out, because the frames stepped there can move, close or
    // destroy objects. A pointer found earlier might no longer be valid.
    auto object = Reachable(path);
    if (!object) return Error{object.ErrorText()};
    // Only queues a press and a release. Both are handled in the frame stepped next, so without
    // that frame the tap would have no effect.
    engine->GetInput().TapObject(*object.Value());
    Step();
    return {};
}

Result<void> Harness::Type(std::string_view path, std::string_view text) {
    AwaitCloseGuard();
    auto object = Reachable(path);
    if (!object) return Error{object.ErrorText()};
    // Checked before anything is queued, so a wrong path leaves the input untouched.
    if (!object.Value()->GetComponent<InputField>())
        return Error{std::string(path) + " is not an input field"};
    Input& input = engine->GetInput();
    // The order matters: Input hands text and keys to whichever component has the focus at that
    // moment, so the tap has to come first. All of these events are queued and handled in this
    // order within the single frame below.
    input.TapObject(*object.Value());
    input.TextInput(std::string(text));
    input.KeyDown("return");
    Step();
    return {};
}

Result<void> Harness::Drag(std::string_view path, Vec2 delta) {
    AwaitCloseGuard();
    auto object = Reachable(path);
    if (!object) return Error{object.ErrorText()};
    // One frame per move, as a finger's drag arrives.
    engine->GetInput().Drag(object.Value()->GetTransform().WorldCenter(), delta, 8, [this] { Step(); });
    // Input::Drag makes its last callback before it queues the release, so this frame is the one
    // that delivers it. With eight moves the whole drag takes ten frames: nine inside Drag and
    // this one.
    Step();
    return {};
}

Result<std::string> Harness::TextOf(std::string_view path) const {
    const Object* object = Find(path);
    if (!object) return Error{"no object " + std::string(path)};
    // The field comes first, so an object with both components reports what the field holds.
    // Activity is not checked; the text of a hidden object can be read too.
    if (auto* field = object->GetComponent<InputField>()) return field->GetText();
    if (auto* label = object->GetComponent<Text>()) return label->GetText();
    return Error{std::string(path) + " shows no text"};
}

Result<void> Harness::WaitUntil(const std::function<bool()>& condition, int maxFrames, float frameSeconds) {
    for (int i = 0; i < maxFrames; ++i) {
        // Tested before each frame, so a condition that already holds costs no frame, and once
        // more after the loop to count the last frame. A limit of 3 gives at most three frames and
        // four tests.
        if (condition()) return {};
        Step(1, frameSeconds);
    }
    if (condition()) return {};
    return Error{"not so after " + std::to_string(maxFrames) + " frames"};
}

std::vector<std::string> Harness::LogLines() const {
    return engine->GetLog().Lines();
}

bool Harness::LogContains(std::string_view part) const {
    return engine->GetLog().Contains(part);
}

Result<void> Harness::Screenshot(const std::filesystem::path& file) {
    std::error_code ec;
    // The error code keeps a failure here from throwing. It is not looked at: the result rests on
    // SavePng alone.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    return engine->GetRenderer().SavePng(file);
}

Result<void> Harness::Run(const ScriptStep& step) {
    using Kind = ScriptStep::Kind;
    auto expectActive = [&](bool wanted) -> Result<void> {
        if (IsActive(step.path) == wanted) return {};
        const Object* object = Find(step.path);
        // When an active object was wanted, the message tells a wrong path (missing) from an
        // object that is there but hidden. When an inactive one was wanted, failure means that it
        // was found active.
        return Error{"expected " + step.path + (wanted ? " active" : " inactive") + ", found it " +
                     (!object ? "missing" : (wanted ? "inactive" : "active"))};
    };
    switch (step.kind) {
        case Kind::Load:
            return LoadScene(step.path);
        case Kind::Step:
            Step(step.frames, step.frameSeconds);
            return {};
        case Kind::Tap:
            return Tap(step.path);
        case Kind::Type:
            return Type(step.path, step.text);
        case Kind::Drag:
            return Drag(step.path, {step.dx, step.dy});
        case Kind::ExpectText: {
            auto shown = TextOf(step.path);
            // An object that is missing or shows no text fails the step too, with TextOf's reason
            // in place of the found text.
            if (!shown) return Error{"expected " + Quote(step.text) + ", found " + shown.ErrorText()};
            if (shown.Value() != step.text) {
                return Error{"expected " + Quote(step.text) + ", found " + Quote(shown.Value())};
            }
            return {};
        }
        case Kind::ExpectActive:
            return expectActive(true);
        case Kind::ExpectInactive:
            return expectActive(false);
        case Kind::ExpectLog:
            if (LogContains(step.text)) return {};
            return Error{"expected a log line containing " + Quote(step.text) + ", found none"};
        case Kind::Screenshot:
            return Screenshot(step.path);
        case Kind::WaitActive:
        case Kind::WaitInactive: {
            // Both waits share this branch and differ only in the wanted state. As in IsActive,
            // waiting for inactive also ends when the object is gone.
            const bool wanted = step.kind == Kind::WaitActive;
            auto waited =
                WaitUntil([&] { return IsActive(step.path) == wanted; }, step.frames, step.frameSeconds);
            if (waited) return {};
            return Error{"expected " + step.path + (wanted ? " active" : " inactive") + ", " +
                         waited.ErrorText()};
        }
        case Kind::WaitText: {
            auto waited = WaitUntil(
                [&] {
                    auto shown = TextOf(step.path);
                    // An object that does not exist yet is simply not a match, so a script can
                    // wait for text on a screen that is still to open.
                    return shown && shown.Value() == step.text;
                },
                step.frames, step.frameSeconds);
            if (waited) return {};
            // Read again after the wait, so that the message shows the text as it stood after the
            // last frame.
            auto shown = TextOf(step.path);
            return Error{"expected " + Quote(step.text) + " after " + std::to_string(step.frames) +
                         " frames, found " + (shown ? Quote(shown.Value()) : shown.ErrorText())};
        }
    }
    // Every case above returns, so only a value outside the enum gets here.
    return Error{"unknown step"};
}

// Exit code 2 means the script could not be read or parsed, 1 that a step failed. The whole script
// is parsed before the first step runs, so a typo in its last line is reported before the app is
// touched.
int RunScript(Harness& harness, const std::filesystem::path& scriptFile) {
    const auto text = base::ReadWholeFile(scriptFile);
    if (!text) {
        std::fprintf(stderr, "%s: cannot read the script\n", scriptFile.c_str());
        return 2;
    }
    auto steps = ParseScript(*text);
    if (!steps) {
        std::fprintf(stderr, "%s: %s\n", scriptFile.c_str(), steps.ErrorText().c_str());
        return 2;
    }
    for (const auto& step : steps.Value()) {
        auto done = harness.Run(step);
        if (!done) {
            std::fprintf(stderr, "%s:%d: step failed: %s\n  %s\n", scriptFile.c_str(), step.line,
                         step.source.c_str(), done.ErrorText().c_str());
            // Stops at the first failure, since the later steps build on the state this one should
            // have left.
            return 1;
        }
    }
    std::printf("%s: %zu steps passed\n", scriptFile.c_str(), steps.Value().size());
    return 0;
}

}  // namespace engine
