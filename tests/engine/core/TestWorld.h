// A small engine for core tests: a temporary assets folder whose layouts the
// test writes, a temporary data folder, a fake HTTP client, a quiet log, and
// a probe component that writes its lifecycle to a shared event list. The
// task tests share a fixture with a scene of two probes.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/TempFolder.h"
#include "common/FakeHttpClient.h"
#include "engine/Engine.h"
#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/task/TaskScheduler.h"
#include "engine/task/Time.h"

// What probes saw, in order: "created:a", "started:a", "update:a",
// "destroyed:a".
inline std::vector<std::string> events;

class Probe : public engine::Component {
public:
    static constexpr const char* TypeName = "Probe";
    static void DescribeFields(engine::FieldList<Probe>& f) { f.Add("tag", &Probe::tag); }

    void Created() override { events.push_back("created:" + tag); }
    void Started() override { events.push_back("started:" + tag); }
    void Update(float) override { events.push_back("update:" + tag); }
    void OnDestroyed() override { events.push_back("destroyed:" + tag); }

    std::string tag;
};

class TestWorld {
public:
    explicit TestWorld(engine::Vec2 window = {540, 960}) {
        events.clear();
        std::filesystem::create_directories(temp.Path() / "assets" / "layouts" / "templates");
        engine::EngineOptions options;
        options.backend = engine::Backend::Headless;
        options.assetsDir = temp.Path() / "assets";
        options.dataDir = temp.Path() / "data";
        options.windowSize = window;
        options.http = http;
        options.randomSeed = 7;
        options.quietLog = true;
        std::filesystem::create_directories(options.dataDir);
        engine = std::make_unique<engine::Engine>(options);
        engine->GetRegistry().Register<Probe>();
    }

    void WriteLayout(const std::string& name, const std::string& json) {
        std::ofstream(LayoutFile(name)) << json;
    }
    std::filesystem::path LayoutFile(const std::string& name) const {
        return temp.Path() / "assets" / "layouts" / (name + ".json");
    }

    engine::SceneManager& Scenes() { return engine->GetScenes(); }
    engine::Object& Get(const std::string& path) {
        engine::Object* found = Scenes().Find(path);
        EXPECT_NE(found, nullptr) << "no object at " << path;
        if (!found) std::abort();
        return *found;
    }
    void LoadNow(const std::string& name) {
        auto loaded = Scenes().LoadNow(name);
        ASSERT_TRUE(loaded.Ok()) << loaded.ErrorText();
    }
    void Frame(float seconds = 1.0f / 60.0f) { engine->RunFrame(seconds); }

    TempFolder temp;
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    std::unique_ptr<engine::Engine> engine;
};

using Events = std::vector<std::string>;

// The current frame's number, for event lines ("next frame @2").
inline std::string FrameNumber(engine::Engine& e) {
    return std::to_string(e.GetTime().FrameCount());
}

// Logs when its coroutine frame is destroyed, whether it ran to the end or not.
struct FrameGuard {
    std::string name;
    ~FrameGuard() { events.push_back("freed:" + name); }
};

// Canvas/Screen/Part and Canvas/Other, each with a probe, loaded and started.
class TaskFixture : public ::testing::Test {
protected:
    void SetUp() override {
        world.WriteLayout("Main", R"({"name": "Canvas", "children": [
            {"name": "Screen", "children": [{"name": "Part", "components": [{"type": "Probe", "tag": "part"}]}]},
            {"name": "Other", "components": [{"type": "Probe", "tag": "other"}]}]})");
        world.LoadNow("Main");
        events.clear();
    }
    engine::Engine& E() { return *world.engine; }
    engine::Component& ComponentOf(const std::string& path) { return *world.Get(path).Components().front(); }

    TestWorld world;
};
