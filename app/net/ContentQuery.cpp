// Filling the content query template.
#include "app/net/ContentQuery.h"

#include <cassert>

namespace net {
namespace {

struct Genders {
    bool male = false;
    bool female = false;
};

// A gender other than the two exact strings sets neither flag, and an empty group leaves both
// false.
Genders GendersOf(std::span<const std::shared_ptr<PlayerClass::Player>> players) {
    Genders g;
    for (const auto& player : players) {
        assert(player && "the group holds no empty player slot");
        g.male = g.male || player->gender == "male";
        g.female = g.female || player->gender == "female";
    }
    return g;
}

}  // namespace

std::string InitGenderStrForQuery(std::span<const std::shared_ptr<PlayerClass::Player>> players) {
    const Genders g = GendersOf(players);
    return base::GenderCondition(g.male, g.female);
}

base::ContentGame ContentGameOf(const ContentQueryInputs& in) {
    // The round indexes roundTable directly, without subtracting one: round 1 reads entry 1. The
    // assert is gone in builds with NDEBUG, so callers must keep the range themselves.
    assert(in.round >= 1 && in.round <= 5 && "the content query is built for game rounds 1 to 5");
    const Genders g = GendersOf(in.players);
    return {.packs = {in.modes.begin(), in.modes.end()},
            .male = g.male,
            .female = g.female,
            .adult = in.adultIsOn,
            .round = in.roundTable[static_cast<size_t>(in.round)],
            .soft = in.soft};
}

// Both this text and the cache's selection can work from the same ContentGame, so a change to how
// it is filled affects online queries and offline dealing alike.
std::string FillContentQuery(const ContentQueryInputs& in) {
    return base::FillContentQuery(in.templateText, ContentGameOf(in));
}

}  // namespace net
