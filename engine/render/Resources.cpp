// Sprite and font loading: SDL_image decodes PNG files into surfaces,
// SDL_ttf opens the shipped fonts from memory once per pixel size.
#include "engine/render/Resources.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cassert>
#include <climits>

#include "base/File.h"
#include "base/Text.h"

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define FENDRY_MAP_FONTS 1
#endif

namespace engine {

// A font file's bytes, which every open size of it reads. Where the system
// maps files the file is mapped read-only: only the tables and glyphs drawn
// become resident, as pages of the file the system may drop, where a copy
// would keep all of it (3 MB for the symbol font) on the heap. The files are
// the game's own and Debian's, not changed under a running game.
struct Resources::FontFile {
    const char* data = nullptr;
    size_t size = 0;

    FontFile() = default;
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;
    ~FontFile() {
#ifdef FENDRY_MAP_FONTS
        if (mapped) munmap(mapped, size);
#endif
    }

    // False, with nothing held, when the file cannot be read.
    bool Load(const std::filesystem::path& file) {
#ifdef FENDRY_MAP_FONTS
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat about {};
        if (::fstat(fd, &about) == 0 && S_ISREG(about.st_mode) && about.st_size > 0) {
            void* at = ::mmap(nullptr, static_cast<size_t>(about.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (at != MAP_FAILED) {
                mapped = at;
                data = static_cast<const char*>(at);
                size = static_cast<size_t>(about.st_size);
            }
        }
        ::close(fd);
        return data != nullptr;
#else
        auto read = base::ReadWholeFile(file);
        if (!read || read->empty()) return false;
        bytes = std::move(*read);
        data = bytes.data();
        size = bytes.size();
        return true;
#endif
    }

private:
#ifdef FENDRY_MAP_FONTS
    void* mapped = nullptr;
#else
    std::string bytes;
#endif
};

namespace {

// A sprite path is relative, uses "/" and never steps outside the folder.
bool AcceptablePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    // A backslash separates folders on Windows, and a zero byte would cut the name short once it
    // is passed as a C string.
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    // Checks each part between slashes: "a//b" fails on the empty part at index 2, while "a/b"
    // ends with start at 4, past its size of 3.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

const char* FontFileName(FontFace face) {
    return face == FontFace::Bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
}

}  // namespace

namespace {

// Whether every pixel of an RGBA32 surface has alpha 255.
bool AllOpaque(const SDL_Surface& surface) {
    for (int y = 0; y < surface.h; ++y) {
        const auto* row =
            static_cast<const uint8_t*>(surface.pixels) + static_cast<size_t>(y) * surface.pitch;
        for (int x = 0; x < surface.w; ++x)
            if (row[4 * x + 3] != 255) return false;
    }
    return true;
}

}  // namespace

Sprite::Sprite(std::string path, SDL_Surface* surface, uint64_t id, Resources& owner)
    : path(std::move(path)),
      surface(surface),
      id(id),
      width(surface->w),
      height(surface->h),
      opaque(AllOpaque(*surface)),
      owner(owner),
      lastUse(owner.round) {}

Sprite::~Sprite() {
    SDL_FreeSurface(surface);
}

SDL_Surface* Sprite::Surface() const {
    lastUse = owner.round;
    if (!surface) {
        surface = owner.Decode(path);
        // A file changed under a running game keeps the size it was laid out at.
        if (surface && (surface->w != width || surface->h != height)) {
            SDL_FreeSurface(surface);
            surface = nullptr;
        }
    }
    return surface;
}

void Sprite::ReleasePixels() const {
    SDL_FreeSurface(surface);
    surface = nullptr;
}

Resources::Resources(std::filesystem::path assetsDir) : assetsDir(std::move(assetsDir)) {
    for (const auto& line :
         base::SplitPieces(base::ReadWholeFile(this->assetsDir / "later.txt").value_or(""), '\n')) {
        const size_t space = line.find(' ');
        if (space != std::string::npos && space + 1 < line.size()) arriving.insert(line.substr(space + 1));
    }
}

bool Resources::Listed(const std::filesystem::path& file) const {
    if (arriving.empty() || file.empty()) return false;
    return arriving.contains(file.lexically_relative(assetsDir).generic_string());
}

bool Resources::StillArriving(const std::filesystem::path& file) {
    if (!Listed(file)) return false;
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) return false;
    waiting = true;
    return true;
}

void Resources::FilesArrived() {
    std::erase_if(arriving, [this](const std::string& name) {
        std::error_code ec;
        return std::filesystem::is_regular_file(assetsDir / name, ec);
    });
    // Sprites and fonts asked for while their files were on the way were
    // not remembered as missing; nothing else to forget.
    waiting = false;
    ++generation;
}

Resources::~Resources() {
    for (auto& [key, open] : fonts)
        if (open.font) TTF_CloseFont(open.font);
    if (ttfReady) TTF_Quit();
}

std::filesystem::path Resources::SpriteFile(std::string_view path) const {
    if (!AcceptablePath(path)) return {};
    std::filesystem::path file = assetsDir / "sprites" / std::filesystem::path(std::string(path));
    // Appends instead of replacing an extension, so "Card.v2" becomes "Card.v2.png".
    file += ".png";
    return file;
}

bool Resources::SpriteExists(std::string_view path) const {
    auto file = SpriteFile(path);
    std::error_code ec;
    return !file.empty() && (std::filesystem::is_regular_file(file, ec) || Listed(file));
}

SDL_Surface* Resources::Decode(std::string_view path) const {
    if (!SpriteExists(path)) return nullptr;
    SDL_Surface* loaded = IMG_Load(SpriteFile(path).string().c_str());
    if (!loaded) return nullptr;
    // One pixel format for every sprite, so that every renderer uploads
    // them the same way and blends alpha.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    return rgba;
}

const Sprite* Resources::GetSprite(std::string_view path) {
    if (auto it = sprites.find(path); it != sprites.end()) return it->second.get();
    if (StillArriving(SpriteFile(path))) return nullptr;
    std::unique_ptr<Sprite> sprite;
    if (SDL_Surface* rgba = Decode(path))
        sprite = std::make_unique<Sprite>(std::string(path), rgba, nextSpriteId++, *this);
    const Sprite* result = sprite.get();
    sprites.emplace(std::string(path), std::move(sprite));
    return result;
}

void Resources::ReleaseIdlePixels() {
    for (auto& [path, sprite] : sprites) {
        if (sprite && sprite->surface && sprite->lastUse + 1 < round) sprite->ReleasePixels();
    }
    ++round;
}

size_t Resources::PixelBytes() const {
    size_t bytes = 0;
    for (const auto& [path, sprite] : sprites) {
        if (sprite && sprite->surface)
            bytes += static_cast<size_t>(sprite->surface->pitch) * sprite->surface->h;
    }
    return bytes;
}

_TTF_Font* Resources::GetFont(FontFace face, int pixelSize) {
    const std::filesystem::path file = assetsDir / "fonts" / FontFileName(face);
    return Font(face == FontFace::Bold ? 1 : 0, &file, 1, pixelSize);
}

_TTF_Font* Resources::GetSymbolFont(int pixelSize) {
    const std::filesystem::path files[] = {assetsDir / "fonts" / "Symbola.ttf",
                                           "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"};
    return Font(2, files, std::size(files), pixelSize);
}

// The first of candidates that can be read is the file's.
_TTF_Font* Resources::Font(int fileIndex, const std::filesystem::path* candidates, size_t count,
                           int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, 512);
    if (auto it = fonts.find({fileIndex, pixelSize}); it != fonts.end()) {
        it->second.lastUse = ++fontUses;
        return it->second.font;
    }
    if (!ttfReady) {
        if (TTF_Init() != 0) return nullptr;
        ttfReady = true;
    }
    auto& file = fontFiles[fileIndex];
    // A font on its way is neither read nor opened yet: it opens once there.
    if (!file && StillArriving(candidates[0])) return nullptr;
    if (!file) {
        file = std::make_unique<FontFile>();
        for (size_t i = 0; i < count; ++i)
            if (file->Load(candidates[i])) break;
    }
    TTF_Font* font = nullptr;
    if (file->data && file->size <= static_cast<size_t>(INT_MAX)) {
        SDL_RWops* rw = SDL_RWFromConstMem(file->data, static_cast<int>(file->size));
        font = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    }
    if (fonts.size() >= kOpenFonts) {
        auto oldest = std::min_element(fonts.begin(), fonts.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        if (oldest->second.font) TTF_CloseFont(oldest->second.font);
        fonts.erase(oldest);
    }
    fonts.emplace(std::make_pair(fileIndex, pixelSize), OpenFont{font, ++fontUses});
    return font;
}

}  // namespace engine
