// Random numbers for the game: an integer in a half-open range and a float in
// a closed range. Seeded from the system unless a test fixes the seed.
#pragma once

#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    Random();
    explicit Random(std::uint64_t seed) : generator(seed) {}

    void Seed(std::uint64_t seed) { generator.seed(seed); }

    // An integer in [minInclusive, maxExclusive); minInclusive when the range
    // is empty.
    int Range(int minInclusive, int maxExclusive);
    // A float in [min, max], both ends included.
    float Range(float min, float max);

private:
    std::mt19937_64 generator;
};

}  // namespace engine
