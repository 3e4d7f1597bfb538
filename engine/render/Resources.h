// Pictures and fonts shipped with the app. Sprites are PNG files under
// assets/sprites/, named by their path without the extension
// ("AppElements/Cards/Pack0"); fonts are the TrueType files of assets/fonts/,
// and the symbol font (outline emoji) draws what they lack: assets/fonts/
// Symbola.ttf where a build staged one (the browser's, cut small), else the
// one Debian's fonts-symbola installs.
// Everything is decoded once and kept; a missing sprite is remembered as
// missing, so asking again costs a lookup only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct SDL_Surface;
struct _TTF_Font;

namespace engine {

enum class FontFace { Regular, Bold };

// A decoded picture. The pixels stay on the CPU; each renderer uploads its
// own texture on first use.
class Sprite {
public:
    Sprite(std::string path, SDL_Surface* surface, uint64_t id);
    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    const std::string& Path() const { return path; }
    int Width() const;
    int Height() const;
    // Stable for the life of the Resources that made it; textures are keyed by it.
    uint64_t Id() const { return id; }
    SDL_Surface* Surface() const { return surface; }

private:
    std::string path;
    SDL_Surface* surface;
    uint64_t id;
};

class Resources {
public:
    explicit Resources(std::filesystem::path assetsDir);
    ~Resources();
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    const std::filesystem::path& AssetsDir() const { return assetsDir; }

    // True when the sprite's file exists; decodes nothing and needs no renderer.
    bool SpriteExists(std::string_view path) const;
    // The sprite, or nullptr when it is missing or cannot be decoded. A path
    // that tries to leave the sprites folder ("..", absolute) is missing.
    const Sprite* GetSprite(std::string_view path);

    // The font at a pixel size (clamped to 1..512), or nullptr when the font
    // file is missing. Kept until the Resources goes away.
    _TTF_Font* GetFont(FontFace face, int pixelSize);
    // The symbol font at a pixel size, or nullptr when there is none.
    _TTF_Font* GetSymbolFont(int pixelSize);

    // Where a sprite's file would be; empty when the path is not acceptable.
    std::filesystem::path SpriteFile(std::string_view path) const;

private:
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct FontFile;

    std::filesystem::path assetsDir;
    std::unordered_map<std::string, std::unique_ptr<Sprite>, StringHash, std::equal_to<>> sprites;
    std::map<std::pair<FontFace, int>, _TTF_Font*> fonts;
    std::map<int, _TTF_Font*> symbolFonts;
    std::unique_ptr<FontFile> fontFiles[3];  // regular, bold, symbols
    uint64_t nextSpriteId = 1;
    bool ttfReady = false;

    _TTF_Font* OpenFont(std::unique_ptr<FontFile>& file, const std::filesystem::path* candidates,
                        size_t count, int pixelSize);
};

}  // namespace engine
