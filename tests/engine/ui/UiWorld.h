// An engine for widget tests: the shipped fonts and sprites, layouts and
// localisation files that the test writes, a temporary data folder and a
// quiet log. Scenes are written as layout JSON, so the widgets' field names
// are exercised as layout authors use them.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/TempFolder.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Input.h"

class UiWorld {
public:
    UiWorld() {
        const auto assets = temp.Path() / "assets";
        std::filesystem::create_directories(assets / "layouts");
        std::filesystem::create_directories(assets / "localization");
        std::filesystem::create_directory_symlink(FENDRY_SOURCE_DIR "/assets/fonts", assets / "fonts");
        std::filesystem::create_directory_symlink(FENDRY_SOURCE_DIR "/assets/sprites", assets / "sprites");
        std::ofstream(assets / "localization" / "English.json")
            << R"({"Menu/play": "Play", "Menu/quit": "Quit"})";
        std::ofstream(assets / "localization" / "French.json")
            << R"({"Menu/play": "Jouer", "Menu/quit": "Quitter"})";
        engine::EngineOptions options;
        options.backend = engine::Backend::Headless;
        options.assetsDir = assets;
        options.dataDir = temp.Path() / "data";
        options.quietLog = true;
        options.randomSeed = 1;
        std::filesystem::create_directories(options.dataDir);
        engine = std::make_unique<engine::Engine>(options);
    }

    // Writes the layout as scene "Test" and loads it.
    void Scene(const std::string& json, const std::string& name = "Test") {
        std::ofstream(temp.Path() / "assets" / "layouts" / (name + ".json")) << json;
        auto loaded = engine->GetScenes().LoadNow(name);
        ASSERT_TRUE(loaded.Ok()) << loaded.ErrorText();
    }

    engine::Object& Get(const std::string& path) {
        engine::Object* found = engine->GetScenes().Find(path);
        EXPECT_NE(found, nullptr) << "no object at " << path;
        if (!found) std::abort();
        return *found;
    }
    template <typename T>
    T& Get(const std::string& path) {
        T* found = Get(path).GetComponent<T>();
        EXPECT_NE(found, nullptr) << "no such component at " << path;
        if (!found) std::abort();
        return *found;
    }

    engine::Input& In() { return engine->GetInput(); }
    void Frame(int count = 1) { engine->RunFrames(count, 1.0f / 60.0f); }
    // As a person taps: not within a double tap of a tap that closed something.
    void Tap(const std::string& path) {
        for (int frame = 0; frame < 60 && In().GuardsAfterClose(); ++frame) Frame();
        In().TapObject(Get(path));
        Frame();
    }

    TempFolder temp;
    std::unique_ptr<engine::Engine> engine;
};
