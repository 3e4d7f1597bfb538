// The new-round screen: names the round and its sips, and tells the session
// to wait for the round's cards when the group closes it. A small mark of its
// own (templates/OfflineMark) says when the round was dealt offline.
#pragma once

#include <functional>

#include "engine/core/Component.h"

namespace engine {
class Object;
class Text;
}  // namespace engine

class RoundObjManage : public engine::Component {
public:
    static constexpr const char* TypeName = "RoundObjManage";

    void Created() override;

    // Fills the title and the sips of round roundNumber (1 to 5).
    void ShowNewRound(int roundNumber);
    // The close button: hands over to the session once and removes the screen.
    void DestroyObj();
    // Marks the round as dealt without the server, from the cards kept on
    // the device (once, however often it is called).
    void ShowOffline();

    // What closing hands over to: the session that opened the screen.
    std::function<void()> onClosed;

    engine::Text* round_tmp = nullptr;
    engine::Text* drinksips_tmp = nullptr;

    // Sips (points in soft mode) each card of a round is worth; 0 for the
    // last round, whose marks become sips only at the end.
    static int SipsPerCard(int roundNumber);

private:
    engine::Object* number = nullptr;
    engine::Object* offlineMark = nullptr;
    engine::Object* sipCount = nullptr;
    engine::Object* drinkIcon = nullptr;
    bool closed = false;
};
