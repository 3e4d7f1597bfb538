// Frame time: how long the current frame lasts, how many frames have begun,
// and the time since the engine started, all advanced by the frame loop. In
// the app the duration is measured; in tests it is whatever the test chose.
#pragma once

#include <cstdint>

namespace engine {

class Time {
public:
    // Duration of the current frame in seconds.
    float DeltaTime() const { return delta; }
    // Frames begun so far: 1 during the first frame.
    std::uint64_t FrameCount() const { return frames; }
    // Sum of the durations of all frames begun so far, this one included.
    double TimeSinceStart() const { return elapsed; }

    // The rate the real-time loop aims at; tests step frames themselves.
    float TargetFrameRate() const { return targetFrameRate; }
    void SetTargetFrameRate(float framesPerSecond) { targetFrameRate = framesPerSecond; }

    // Called by the frame loop at the start of every frame.
    void BeginFrame(float deltaSeconds) {
        delta = deltaSeconds;
        elapsed += deltaSeconds;
        ++frames;
    }

private:
    float delta = 0;
    double elapsed = 0;
    std::uint64_t frames = 0;
    float targetFrameRate = 60;
};

}  // namespace engine
