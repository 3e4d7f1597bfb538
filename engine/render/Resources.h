// Pictures and fonts shipped with the app. Sprites are PNG files under
// assets/sprites/, named by their path without the extension
// ("AppElements/Cards/Pack0"); fonts are the TrueType files of assets/fonts/,
// and the symbol font (outline emoji) draws what they lack: assets/fonts/
// Symbola.ttf where a build staged one (the browser's, cut small), else the
// one Debian's fonts-symbola installs.
// A sprite is decoded when first asked for and stays known (its size, its
// id) for the life of the Resources; its pixels are given back when nothing
// has asked for them for a while (ReleaseIdlePixels) and decoded again when
// asked for. A missing sprite is remembered as missing, so asking again costs
// a lookup only.
// A build may ship some files after the start (the browser's page downloads
// the card art and the symbol font once the main menu is up): assets/
// later.txt lists them, one "<bytes> <path under assets/>" a line. Until one
// is there it counts as existing but gives no picture or font, is not
// remembered as missing, and marks the Resources as waiting for files; once
// the page has written them FilesArrived() says so, and whoever keeps a
// sprite or a text layout made without them (Image, Text) makes it again
// when the Generation() has moved on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct SDL_Surface;
struct _TTF_Font;

namespace engine {

enum class FontFace { Regular, Bold };

class Resources;

// A picture. Its pixels are on the CPU while something uses them; each
// renderer uploads its own texture on first use.
class Sprite {
public:
    Sprite(std::string path, SDL_Surface* surface, uint64_t id, Resources& owner);
    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    const std::string& Path() const { return path; }
    int Width() const { return width; }
    int Height() const { return height; }
    // Stable for the life of the Resources that made it; textures are keyed by it.
    uint64_t Id() const { return id; }
    // The pixels (RGBA32), decoded again if they were given back; null only
    // when the file can no longer be read.
    SDL_Surface* Surface() const;
    bool HasPixels() const { return surface != nullptr; }
    // Every pixel fully opaque (decided when the file is first decoded).
    bool Opaque() const { return opaque; }
    // Gives the pixels back now (a renderer that holds its own copy on the GPU).
    void ReleasePixels() const;

private:
    friend class Resources;
    std::string path;
    mutable SDL_Surface* surface;
    uint64_t id;
    int width;
    int height;
    bool opaque;
    Resources& owner;
    mutable uint64_t lastUse = 0;  // owner's ReleaseIdlePixels round
};

class Resources {
public:
    explicit Resources(std::filesystem::path assetsDir);
    ~Resources();
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;

    const std::filesystem::path& AssetsDir() const { return assetsDir; }

    // True when the sprite's file exists or is still to arrive; decodes
    // nothing and needs no renderer.
    bool SpriteExists(std::string_view path) const;
    // The sprite, or nullptr when it is missing or cannot be decoded. A path
    // that tries to leave the sprites folder ("..", absolute) is missing.
    const Sprite* GetSprite(std::string_view path);

    // The font at a pixel size (clamped to 1..512), or nullptr when the font
    // file is missing. At most kOpenFonts sizes stay open (each holds its own
    // tables and glyph cache); the one used longest ago closes when another
    // opens, so a font is for the caller's use now, not to be kept.
    _TTF_Font* GetFont(FontFace face, int pixelSize);
    // The symbol font at a pixel size, or nullptr when there is none; it
    // counts among the open fonts like the others.
    _TTF_Font* GetSymbolFont(int pixelSize);
    static constexpr size_t kOpenFonts = 10;

    // Where a sprite's file would be; empty when the path is not acceptable.
    std::filesystem::path SpriteFile(std::string_view path) const;

    // Gives back the pixels of every sprite whose pixels nobody asked for
    // since the last call but one. The engine calls it every second or so.
    void ReleaseIdlePixels();
    // Bytes of sprite pixels held now; for tests and the memory figures.
    size_t PixelBytes() const;

    // Whether a sprite or font asked for since the last FilesArrived() is
    // one of the files still to arrive (the page then shows that it waits).
    bool WaitingForFiles() const { return waiting; }
    // The files listed in later.txt are there now (the page wrote them).
    void FilesArrived();
    // Moves on with each FilesArrived(): what was made without the late
    // files is made again.
    uint64_t Generation() const { return generation; }

private:
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct FontFile;

    std::filesystem::path assetsDir;
    std::unordered_map<std::string, std::unique_ptr<Sprite>, StringHash, std::equal_to<>> sprites;
    struct OpenFont {
        _TTF_Font* font = nullptr;
        uint64_t lastUse = 0;
    };
    // Keyed by the file (regular, bold, symbols) and the size.
    std::map<std::pair<int, int>, OpenFont> fonts;
    uint64_t fontUses = 0;
    std::unique_ptr<FontFile> fontFiles[3];
    _TTF_Font* Font(int file, const std::filesystem::path* candidates, size_t count, int pixelSize);
    uint64_t nextSpriteId = 1;
    uint64_t round = 1;  // of ReleaseIdlePixels
    // later.txt's files not seen yet, as paths under assetsDir ("fonts/Symbola.ttf").
    std::set<std::string, std::less<>> arriving;
    bool waiting = false;
    uint64_t generation = 0;
    // The file is listed as arriving and not there yet; notes that it was asked for.
    bool StillArriving(const std::filesystem::path& file);
    bool Listed(const std::filesystem::path& file) const;

    friend class Sprite;
    // The file decoded into RGBA32, or null.
    SDL_Surface* Decode(std::string_view path) const;
    bool ttfReady = false;
};

}  // namespace engine
