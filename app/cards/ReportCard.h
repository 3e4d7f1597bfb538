// The card view's report flag (templates/ReportFlag): a small button below
// the open card that lists the reasons a player may report it for, posts the
// report and says how it went in one quiet line, without holding up the
// game. A card this device reported already shows the flag as done.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/net/Statements.h"
#include "engine/core/Component.h"

namespace engine {
class Object;
class Settings;
}  // namespace engine

class ReportCard : public engine::Component {
public:
    static constexpr const char* TypeName = "ReportCard";

    // The settings key of the cards this device reported, "table:id" by commas.
    static constexpr std::string_view kReportedKey = "reportedcards";
    // The newest reports kept there; an older one may be offered again, and
    // the server then answers that it has it.
    static constexpr std::size_t kReportedKept = 400;
    static bool WasReported(const engine::Settings& settings, const net::ReportTarget& target);
    static void KeepReported(engine::Settings& settings, const net::ReportTarget& target);

    void Created() override;
    void OnDestroyed() override;

    // The card the flag reports; the flag shows whether it was reported.
    void Init(const net::ReportTarget& target);

    void OpenReasons();
    void CloseReasons();
    void Send(net::ReportReason reason);

    bool ReasonsShown() const;
    bool Reported() const { return reported; }

private:
    void ShowReported();
    void ShowNote(std::string_view term);

    std::optional<net::ReportTarget> target;
    // Holds the table's name the target points into while a post is out.
    std::string table;
    bool reported = false;
    bool sending = false;
    std::shared_ptr<const bool> alive = std::make_shared<const bool>(true);
};
