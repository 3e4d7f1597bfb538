// Pixels in memory and their PNG files: screen captures, the sprite
// generator and the golden-image tests share these.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/Result.h"

namespace engine {

// 8 bits a channel, rows from the top; 3 channels (RGB) or 4 (RGBA).
struct Bitmap {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<uint8_t> pixels;

    Bitmap() = default;
    Bitmap(int width, int height, int channels)
        : width(width),
          height(height),
          channels(channels),
          pixels(static_cast<size_t>(width) * height * channels) {}
    uint8_t* At(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * channels]; }
    const uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * channels]; }
};

Result<void> SavePng(const Bitmap& image, const std::filesystem::path& file);
// Reads any PNG into the given channel count (3 or 4).
Result<Bitmap> LoadPng(const std::filesystem::path& file, int channels);

}  // namespace engine
