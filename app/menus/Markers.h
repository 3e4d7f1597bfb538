// Two small markers of the menu layouts: HideAndroid switches its object off
// on Android (controls that exist for another platform only), and activator
// switches a list of objects on when its object is created.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

class HideAndroid : public engine::Component {
public:
    static constexpr const char* TypeName = "HideAndroid";

    // Whether this build runs on Android.
    static constexpr bool OnAndroid() {
#ifdef __ANDROID__
        return true;
#else
        return false;
#endif
    }

    void Started() override;
};

class activator : public engine::Component {
public:
    static constexpr const char* TypeName = "activator";
    static void DescribeFields(engine::FieldList<activator>& f) { f.Add("obj", &activator::obj); }

    void Created() override;

private:
    std::vector<engine::ObjectRef> obj;
};
