// The content query as the session builds it: inputs taken from the
// localisation service, the game-data store and the session's round.
#include "app/net/ContentQuery.h"

#include "app/data/GameData.h"
#include "engine/platform/Localization.h"

namespace net {

// Gathers the inputs of a content query from the game-data store and the caller's round state,
// then leaves the text work to FillContentQuery and the description of the game to ContentGameOf.
// Both entry points go through InputsNow, so the query and the game described for it are drawn
// from the same fields.
std::string InitGenderStrForQuery() {
    return InitGenderStrForQuery(GameData::PlayersList());
}

namespace {

// The template text, modes and round table are held as views, not copies, so the caller's
// originals must outlive the result.
ContentQueryInputs InputsNow(std::string_view templateText, const std::vector<int>& modes,
                             const std::array<int, 6>& currentRoundList, int round) {
    return {.templateText = templateText,
            .modes = modes,
            .players = GameData::PlayersList(),
            .adultIsOn = GameData::AdultIsOn(),
            .roundTable = currentRoundList,
            .round = round,
            .soft = GameData::Soft()};
}

}  // namespace

std::string InitQueryString(engine::Localization& texts, std::string_view strLoc,
                            const std::vector<int>& modes, const std::array<int, 6>& currentRoundList,
                            int round) {
    // This local keeps the text alive while FillContentQuery reads it through the view.
    const std::string templateText = texts.Text(strLoc);
    return FillContentQuery(InputsNow(templateText, modes, currentRoundList, round));
}

base::ContentGame CurrentContentGame(const std::vector<int>& modes,
                                     const std::array<int, 6>& currentRoundList, int round) {
    return ContentGameOf(InputsNow({}, modes, currentRoundList, round));
}

}  // namespace net
