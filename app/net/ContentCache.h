// The content answers the game has received, kept on the device so that a
// round can still be dealt when the content server cannot be reached. Every
// card is kept under the language, age setting and soft mode of the query
// that brought it, with its own pack, content round, gender, age and soft
// codes, so that a later game's query is answered card by card as the server
// answers it (base::GameGets). At most a few thousand cards in all: those of
// the oldest answers go first. One file of the data folder, read at the first
// use and written whole (atomically, as every file there) after each answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/data/CachedCard.h"
#include "app/data/TamskChallenge.h"
#include "base/ContentQuery.h"

namespace engine {
class DataFolder;
class Log;
}  // namespace engine

namespace net {

// A content query as the cache files it: the language of its template and
// the game it was filled for.
struct ContentAsk {
    std::string language;
    base::ContentGame game;
};

class ContentCache {
public:
    static constexpr std::string_view kFileName = "/ContentCache.json";
    // About two languages' whole catalogue at one age setting, a few hundred
    // kilobytes of file.
    static constexpr std::size_t kMaxCards = 3000;

    ContentCache(engine::DataFolder& files, engine::Log& log, std::size_t maxCards = kMaxCards);

    // Keeps the server's whole answer to ask as the newest cards: the kept
    // cards that ask selects are replaced by the answer's, so a card the
    // server no longer sends goes too, while cards the ask does not select
    // (of another pack or round, or for a group with other genders) stay.
    // Then drops the oldest cards beyond the bound and writes the file.
    void Keep(const ContentAsk& ask, const std::vector<ChallengeClass::TamskChallenge>& answer);

    // The kept cards that ask's query would select, as they were received.
    std::vector<ChallengeClass::TamskChallenge> CardsFor(const ContentAsk& ask);

    // Whether any card of this language is kept: a device that never
    // reached the server in it has nothing to play offline.
    bool HoldsLanguage(std::string_view language);
    std::size_t Count();

private:
    void Load();
    void Save();
    std::string Path() const;

    engine::DataFolder& files;
    engine::Log& log;
    std::size_t maxCards;
    bool loaded = false;
    // Oldest first.
    std::vector<CachedCardClass::CachedCard> cards;
    std::int32_t lastStamp = 0;
};

}  // namespace net
