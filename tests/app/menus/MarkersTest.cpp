// The two markers of the menu layouts, in a layout of their own: activator
// switches its listed objects on as its object is created, in any order and
// however deep they lie; HideAndroid leaves its object shown off Android.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/Components.h"
#include "app/menus/Markers.h"
#include "base/TempFolder.h"
#include "engine/core/Object.h"
#include "engine/harness/Harness.h"

namespace {

namespace fs = std::filesystem;

// The switch comes before the objects it lists, one of them two levels down inside Panel, so they
// have to be found although they come later in the layout. Left is inactive and not listed, as the
// control. The listed paths start below Canvas.
constexpr const char* kLayout = R"({
  "name": "Canvas",
  "children": [
    {"name": "Switch", "components": [{"type": "activator", "obj": ["Panel/Deep/Hidden", "Off"]}]},
    {"name": "Off", "active": false},
    {"name": "Left", "active": false},
    {"name": "Panel", "children": [
      {"name": "Deep", "children": [{"name": "Hidden", "active": false}]}]},
    {"name": "Desktop", "components": [{"type": "HideAndroid"}]}
  ]
})";

class Markers : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path repo = engine::DefaultAssetsDir();
        // The shared assets are linked, not copied, while the layouts folder is a real one holding
        // only this test's layout. Its file name is the scene name loaded below.
        for (const char* part : {"sprites", "fonts", "localization"})
            fs::create_directory_symlink(repo / part, assets.Path() / part);
        fs::create_directory(assets.Path() / "layouts");
        std::ofstream(assets.Path() / "layouts" / "Markers.json") << kLayout;
        engine::HarnessOptions options;
        options.assetsDir = assets.Path();
        options.registerComponents = RegisterAppComponents;
        harness = std::make_unique<engine::Harness>(options);
        auto loaded = harness->LoadScene("Markers");
        ASSERT_TRUE(loaded) << loaded.ErrorText();
    }

    // Reads the object's own flag, not its parents'. A missing object is reported as a failure as
    // well as returning false, so an expected false cannot pass on a mistyped path.
    bool Active(const char* path) const {
        const engine::Object* object = harness->Find(path);
        EXPECT_NE(object, nullptr) << path;
        return object && object->ActiveSelf();
    }

    // Declared before the harness, so it is destroyed after it and the folder outlasts its user.
    TempFolder assets{"fendry-markers"};
    std::unique_ptr<engine::Harness> harness;
};

TEST_F(Markers, ActivatorSwitchesOnWhatItListsAndNothingElse) {
    EXPECT_TRUE(Active("Canvas/Panel/Deep/Hidden"));
    EXPECT_TRUE(Active("Canvas/Off"));
    EXPECT_FALSE(Active("Canvas/Left"));
}

TEST_F(Markers, HideAndroidKeepsItsObjectShownOffAndroid) {
    // The check below holds only off Android, so the test stops here if that is not the case.
    ASSERT_FALSE(HideAndroid::OnAndroid());
    harness->Step();
    EXPECT_TRUE(Active("Canvas/Desktop"));
}

}  // namespace
