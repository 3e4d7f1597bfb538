/*
 * Lets a player report the open card once from this device and remembers that in the settings.
 * Init names the card, the flag opens the reasons, and Send posts the chosen one; its answer
 * arrives later through a callback that may find the view already destroyed. The target, reported
 * and sending members together decide whether a tap does anything. Reported cards are kept as one
 * comma-separated string, read and rewritten by the static functions.
 */
#include "app/cards/ReportCard.h"

#include <vector>

#include "app/data/GameData.h"
#include "app/net/Answers.h"
#include "app/net/ContentServer.h"
#include "app/net/Special.h"
#include "app/widgets/Parts.h"
#include "base/Text.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Localize.h"

using namespace engine;

namespace {

std::string KeyOf(const net::ReportTarget& target) {
    return std::string(target.table) + ":" + std::to_string(target.id);
}

std::vector<std::string> ReportedList(const Settings& settings) {
    std::vector<std::string> list;
    // Empty pieces are dropped, so an unset or empty setting gives an empty list rather than one
    // blank entry.
    for (auto& piece : base::SplitPieces(settings.GetString(ReportCard::kReportedKey), ','))
        if (!piece.empty()) list.push_back(std::move(piece));
    return list;
}

constexpr const char* ReasonPart(net::ReportReason reason) {
    switch (reason) {
        case net::ReportReason::Offensive:
            return "Reasons/Panel/Offensive";
        case net::ReportReason::Nonsense:
            return "Reasons/Panel/Nonsense";
        case net::ReportReason::WrongLanguage:
            return "Reasons/Panel/WrongLanguage";
        case net::ReportReason::Other:
            return "Reasons/Panel/Other";
    }
    return "Reasons/Panel/Other";
}

}  // namespace

bool ReportCard::WasReported(const Settings& settings, const net::ReportTarget& target) {
    const std::string key = KeyOf(target);
    // Compares whole entries, so an id of 1 is not found inside an entry for 12.
    for (const auto& piece : ReportedList(settings))
        if (piece == key) return true;
    return false;
}

void ReportCard::KeepReported(Settings& settings, const net::ReportTarget& target) {
    // A card already listed is neither added again nor moved to the newer end.
    if (WasReported(settings, target)) return;
    auto list = ReportedList(settings);
    list.push_back(KeyOf(target));
    // New entries go at the end, so cutting from the front drops the oldest: with 401 entries and
    // a limit of 400, the loop starts at 1.
    const std::size_t from = list.size() > kReportedKept ? list.size() - kReportedKept : 0;
    std::string kept;
    for (std::size_t i = from; i < list.size(); ++i) kept += (kept.empty() ? "" : ",") + list[i];
    settings.SetString(kReportedKey, kept);
}

void ReportCard::Created() {
    widgets::OnClick(Owner(), "Flag", [this] { OpenReasons(); });
    widgets::OnClick(Owner(), "Reasons/Panel/Cancel", [this] { CloseReasons(); });
    for (net::ReportReason reason : net::kReportReasons)
        widgets::OnClick(Owner(), ReasonPart(reason), [this, reason] { Send(reason); });
}

void ReportCard::OnDestroyed() {
    // Expires the weak pointers held by posts still out, which is how their callbacks learn that
    // this object is gone.
    alive.reset();
}

void ReportCard::Init(const net::ReportTarget& card) {
    // The name is copied first and the target built on the copy, so it does not depend on the
    // caller's string.
    table = std::string(card.table);
    target = net::ReportTarget{table, card.id};
    if (WasReported(GetEngine().GetSettings(), *target)) ShowReported();
}

bool ReportCard::ReasonsShown() const {
    const Object* reasons = Owner().Find("Reasons");
    return reasons && reasons->ActiveSelf();
}

void ReportCard::OpenReasons() {
    if (!target || reported || sending) return;
    if (Object* reasons = Owner().Find("Reasons")) reasons->SetActive(true);
}

void ReportCard::CloseReasons() {
    if (Object* reasons = Owner().Find("Reasons")) reasons->SetActive(false);
}

void ReportCard::Send(net::ReportReason reason) {
    // The reasons must be open, so this check has to come before CloseReasons, which would make it
    // fail.
    if (!target || reported || sending || !ReasonsShown()) return;
    CloseReasons();
    sending = true;
    std::weak_ptr<const bool> here = alive;
    const int id = target->id;
    // The device keeps the report even when the view closed meanwhile: the
    // settings belong to the engine, which outlives every screen.
    Settings* settings = &GetEngine().GetSettings();
    // The callback holds its own copies of the id and table name, because the members may be gone
    // when the answer comes.
    Special::SendWrite(net::ContentServer(GetEngine()),
                       net::ReportStatement(GameData::WriterId(), *target, reason),
                       [this, here, settings, id, key = table](const engine::HttpResult& result) {
                           const auto failure = net::WriteFailureOf(result);
                           if (failure == net::WriteFailure::None)
                               KeepReported(*settings, net::ReportTarget{key, id});
                           // Below this line the callback touches members, so nothing that uses
                           // them may move above it.
                           if (here.expired()) return;
                           // Cleared on failure as well, so the player can open the reasons and
                           // try again.
                           sending = false;
                           if (failure == net::WriteFailure::None) {
                               ShowReported();
                               ShowNote("Gameplay/ReportThanks");
                               return;
                           }
                           // A refusal with an answer (already reported, the day's
                           // reports spent, a hidden card) differs from no answer.
                           const bool answered = result.transportError.empty();
                           ShowNote(answered ? "Gameplay/ReportRefused" : "Gameplay/ReportFailed");
                       });
}

void ReportCard::ShowReported() {
    // From here on OpenReasons and Send return at once; nothing in this class sets it back.
    reported = true;
    if (Object* icon = Owner().Find("Flag/Icon")) icon->SetActive(false);
    if (Object* done = Owner().Find("Flag/Done")) done->SetActive(true);
    if (auto* label = widgets::ComponentOf<Localize>(Owner().Find("Flag/Label")))
        label->SetTerm("Gameplay/Reported");
}

void ReportCard::ShowNote(std::string_view term) {
    Object* note = Owner().Find("Note");
    if (!note) return;
    if (auto* label = note->GetComponent<Localize>()) label->SetTerm(std::string(term));
    note->SetActive(true);
}
