// The kept content answers and their file.
#include "app/net/ContentCache.h"

#include <algorithm>
#include <set>

#include "app/data/JsonHelper.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"

namespace net {
namespace {

using CachedCardClass::CachedCard;
using ChallengeClass::TamskChallenge;

// Whether ask's query would have selected the kept card: received under the
// same language, age setting and soft mode, and passing the query's clauses.
bool Selects(const ContentAsk& ask, const CachedCard& kept) {
    // These three are compared with the query the card arrived under, not with the card's own age
    // and soft codes, which GameGets judges below.
    if (kept.language != ask.language || kept.adult != ask.game.adult || kept.softGame != ask.game.soft)
        return false;
    const TamskChallenge& c = kept.card;
    return base::GameGets(
        ask.game, {.pack = c.mode, .round = c.round, .age = c.age, .gender = c.gender, .soft = c.soft});
}

// The looser test: it ignores pack, round and genders, so Keep can find an older copy of a card
// that Selects would miss.
bool SameQuery(const ContentAsk& ask, const CachedCard& kept) {
    return kept.language == ask.language && kept.adult == ask.game.adult && kept.softGame == ask.game.soft;
}

}  // namespace

ContentCache::ContentCache(engine::DataFolder& files, engine::Log& log, std::size_t maxCards)
    : files(files), log(log), maxCards(maxCards) {}

std::string ContentCache::Path() const {
    return files.PathText() + std::string(kFileName);
}

// Every public method calls this first, so the file is read at the first use and not in the
// constructor.
void ContentCache::Load() {
    if (loaded) return;
    // Set before reading, so a missing or unreadable file is not tried again and the cache simply
    // starts empty.
    loaded = true;
    const std::string path = Path();
    if (!files.Exists(path)) return;
    auto text = files.ReadText(path);
    auto read = text ? JsonHelper::FromJson<CachedCard>(text.Value())
                     : engine::Result<std::vector<CachedCard>>(engine::Error{text.ErrorText()});
    if (!read) {
        // Only a convenience: the game goes on without it, and the next
        // answer starts a new one.
        auto aside = files.KeepAside(path);
        log.Write("ContentCache: " + path + " cannot be read (" + read.ErrorText() + "); " +
                  (aside ? "kept as " + aside.Value().string() : aside.ErrorText()));
        return;
    }
    cards = std::move(read.Value());
    // Keep trims from the front and relies on the oldest cards being there. The stable sort leaves
    // cards with the same stamp in their file order.
    std::stable_sort(cards.begin(), cards.end(),
                     [](const CachedCard& a, const CachedCard& b) { return a.stamp < b.stamp; });
    // New stamps go on from the highest one kept, so later answers still sort as newer after a
    // restart.
    if (!cards.empty()) lastStamp = cards.back().stamp;
}

void ContentCache::Save() {
    // A failed write is only logged; the cards in memory stay usable for this session.
    if (auto written = files.WriteText(Path(), JsonHelper::ToJson(cards)); !written)
        log.Write("ContentCache: " + written.ErrorText());
}

void ContentCache::Keep(const ContentAsk& ask, const std::vector<TamskChallenge>& answer) {
    Load();
    std::set<int> ids;
    for (const auto& card : answer) ids.insert(card.id);
    // The id test catches a card whose pack, round or gender has changed. If card 7 was kept under
    // pack 1 and now arrives under pack 2, an ask for pack 2 alone does not select the old copy,
    // and without this test both would stay. An empty answer still removes what the ask selects.
    std::erase_if(cards, [&](const CachedCard& kept) {
        return Selects(ask, kept) || (SameQuery(ask, kept) && ids.count(kept.card.id));
    });
    // One stamp for the whole answer, higher than any kept card's, so appending its cards keeps
    // the list oldest first.
    const std::int32_t stamp = ++lastStamp;
    std::set<int> added;
    for (const auto& card : answer) {
        // The session's own cards never come from the server; a repeated id
        // is one card.
        if (card.id == -1 || !added.insert(card.id).second) continue;
        cards.push_back({.language = ask.language,
                         .adult = ask.game.adult,
                         .softGame = ask.game.soft,
                         .stamp = stamp,
                         .card = card});
    }
    // With a bound of 3000 and 3010 cards, the first 10 go. An answer larger than the bound loses
    // its own first cards too.
    if (cards.size() > maxCards)
        cards.erase(cards.begin(), cards.begin() + static_cast<std::ptrdiff_t>(cards.size() - maxCards));
    Save();
}

// Not const, like the other readers, because the first call may load the file. The cards are
// returned as copies, oldest answer first.
std::vector<TamskChallenge> ContentCache::CardsFor(const ContentAsk& ask) {
    Load();
    std::vector<TamskChallenge> selected;
    for (const auto& kept : cards) {
        if (Selects(ask, kept)) selected.push_back(kept.card);
    }
    return selected;
}

bool ContentCache::HoldsLanguage(std::string_view language) {
    Load();
    return std::any_of(cards.begin(), cards.end(),
                       [&](const CachedCard& kept) { return kept.language == language; });
}

std::size_t ContentCache::Count() {
    Load();
    return cards.size();
}

}  // namespace net
