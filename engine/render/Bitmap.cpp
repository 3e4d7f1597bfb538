// PNG reading and writing through SDL_image, on plain pixel buffers.
#include "engine/render/Bitmap.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cassert>
#include <cstring>
#include <memory>

namespace engine {

namespace {

// Frees the surface on every return path, the error returns included.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Both formats name the byte order in memory (R, G, B and then A), whatever the machine's
// endianness. Anything other than 4 counts as RGB, which is why the callers assert 3 or 4.
Uint32 FormatFor(int channels) {
    return channels == 4 ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24;
}

}  // namespace

Result<void> SavePng(const Bitmap& image, const std::filesystem::path& file) {
    assert((image.channels == 3 || image.channels == 4) && "SavePng takes RGB or RGBA pixels");
    if (image.width <= 0 || image.height <= 0) return Error{"cannot save an empty image"};
    // The surface borrows the pixels without copying, so image must outlive it; the cast is there
    // only because SDL takes a non-const pointer. Rows are tightly packed: 100 RGB pixels make a
    // pitch of 300 bytes.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(image.pixels.data()), image.width, image.height, image.channels * 8,
        image.width * image.channels, FormatFor(image.channels)));
    if (!surface) return Error{std::string("cannot wrap pixels: ") + SDL_GetError()};
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, the write below fails and
    // reports it.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (IMG_SavePNG(surface.get(), file.string().c_str()) != 0) {
        return Error{"cannot write " + file.string() + ": " + IMG_GetError()};
    }
    return {};
}

Result<Bitmap> LoadPng(const std::filesystem::path& file, int channels) {
    assert((channels == 3 || channels == 4) && "LoadPng gives RGB or RGBA pixels");
    SurfacePtr loaded(IMG_Load(file.string().c_str()));
    if (!loaded) return Error{"cannot read " + file.string() + ": " + IMG_GetError()};
    SurfacePtr converted(SDL_ConvertSurfaceFormat(loaded.get(), FormatFor(channels), 0));
    if (!converted) return Error{std::string("cannot convert ") + file.string() + ": " + SDL_GetError()};
    Bitmap image(converted->w, converted->h, channels);
    const size_t row = static_cast<size_t>(image.width) * channels;
    for (int y = 0; y < image.height; ++y) {
        // Copied row by row because SDL may pad its rows: 5 RGB pixels take 15 bytes, but the
        // surface's pitch can be 16.
        std::memcpy(image.At(0, y), static_cast<const uint8_t*>(converted->pixels) + y * converted->pitch,
                    row);
    }
    return image;
}

}  // namespace engine
