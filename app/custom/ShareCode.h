// The custom card editor's two ways of passing cards between groups
// (templates/ShareCode): "Share" publishes the writer's switched-on cards of
// the current language under a code the server makes and shows it large, to
// be read off this phone; "Add a code" takes another group's code, checks
// that it brings cards and keeps it for the pack screen, which then offers
// those cards as a choice of their own.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/task/Task.h"

class ShareCode : public engine::Component {
public:
    static constexpr const char* TypeName = "ShareCode";

    void Created() override;

    void Share();
    void OpenAdd();
    void AddCode();
    void Close();

    bool PanelShown() const;

private:
    engine::Task Sharing();
    engine::Task Checking(std::string code);
    // The panel for one of its two uses: the shown code, or the field.
    void ShowPanel(bool adding);
    void Say(std::string_view term, std::string_view code = {});

    // An exchange is under way; its task belongs to this component, so it
    // never resumes once the editor is gone.
    bool busy = false;
};
