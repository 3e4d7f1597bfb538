// Uniform draws over the engine's one generator.
#include "engine/core/Random.h"

namespace engine {

Random::Random() : generator(std::random_device{}()) {}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> pick(minInclusive, maxExclusive - 1);
    return pick(generator);
}

float Random::Range(float min, float max) {
    // A fraction drawn from 2^24 + 1 evenly spaced steps reaches both ends,
    // which a real distribution over [min, max) would not.
    constexpr std::uint32_t steps = 1u << 24;
    std::uniform_int_distribution<std::uint32_t> pick(0, steps);
    const float t = static_cast<float>(pick(generator)) / static_cast<float>(steps);
    if (t >= 1.0f) return max;
    return min + (max - min) * t;
}

}  // namespace engine
