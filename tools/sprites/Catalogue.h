// Every sprite the game ships, by its path under assets/sprites/ (without
// ".png"), with the function that draws it.
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tools/sprites/Cards.h"
#include "tools/sprites/Icons.h"
#include "tools/sprites/Ui.h"

namespace sprites {

// Pairs each output path with a function that paints it, so listing the sprites and painting them
// are separate steps. Catalogue builds the list, and DrawAll later runs the stored functions on a
// few threads and resolves each canvas to a bitmap. Bitmap i belongs to entry i, and make_sprites
// relies on that to name its files. Paths must be unique, or a later picture replaces an earlier
// one.
struct SpriteEntry {
    std::string path;
    std::function<Canvas()> draw;
};

inline std::vector<SpriteEntry> Catalogue() {
    std::vector<SpriteEntry> all;
    const std::string cards = "AppElements/Cards/";
    for (int pack = 0; pack < kPackCount; ++pack) {
        const std::string n = std::to_string(pack);
        // Captured by value, since the function runs long after this loop variable is gone. Pack 0
        // gives Pack0, Pack0Soft, card0 and softcard0.
        all.push_back({cards + "Pack" + n, [pack] { return PackBack(pack, false); }});
        all.push_back({cards + "Pack" + n + "Soft", [pack] { return PackBack(pack, true); }});
        all.push_back({cards + "card" + n, [pack] { return PackIcon(pack, false); }});
        all.push_back({cards + "softcard" + n, [pack] { return PackIcon(pack, true); }});
    }
    all.push_back({cards + "Pack-1", RateBack});
    all.push_back({cards + "Pack-2", CustomBack});
    all.push_back({cards + "Pack-3", SharedBack});
    all.push_back({cards + "Face", CardFace});
    all.push_back({cards + "FaceBand", CardFaceBand});
    all.push_back({"AppElements/Flag/en", FlagEn});
    all.push_back({"AppElements/Flag/fr", FlagFr});
    all.push_back({"UI/Background", Background});
    all.push_back({"UI/Table", Table});
    all.push_back({"UI/Rounded", Rounded});
    all.push_back({"UI/RoundedOutline", RoundedOutline});
    all.push_back({"UI/Circle", Disc});
    all.push_back({"UI/Shadow", Shadow});
    all.push_back({"UI/Glow", Glow});
    all.push_back({"UI/SoftLight", SoftLight});
    all.push_back({"UI/Spinner", Spinner});
    all.push_back({"UI/LightOn", [] { return Light(true); }});
    all.push_back({"UI/LightOff", [] { return Light(false); }});
    all.push_back({"UI/ToggleOn", [] { return Toggle(true); }});
    all.push_back({"UI/ToggleOff", [] { return Toggle(false); }});
    all.push_back({"UI/RowOn", [] { return Row(true); }});
    all.push_back({"UI/RowOff", [] { return Row(false); }});
    for (auto& [name, shape] : IconShapes()) {
        // The init-capture gives the function its own copy of the shape, which outlives the loop.
        all.push_back({"UI/Icons/" + name, [shape = shape] { return Icon(shape); }});
    }
    return all;
}

// Draws every entry, several at a time; the pictures do not depend on the order.
inline std::vector<engine::Bitmap> DrawAll(const std::vector<SpriteEntry>& entries) {
    // Sized up front so that no thread makes the vector reallocate; each writes only its own
    // elements, without a lock.
    std::vector<engine::Bitmap> images(entries.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The atomic increment hands each index to one thread, so a slow sprite holds up only the
        // thread drawing it. Draw functions run concurrently and must not change shared state.
        for (size_t i = next++; i < entries.size(); i = next++) images[i] = entries[i].draw().Resolve();
    };
    // hardware_concurrency may answer 0 when unknown, which becomes 1; 16 becomes 4.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    // The threads use this function's locals by reference, so all must finish before it returns.
    for (auto& t : pool) t.join();
    return images;
}

}  // namespace sprites
