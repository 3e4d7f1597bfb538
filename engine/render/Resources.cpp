// Sprite and font loading: SDL_image decodes PNG files into surfaces,
// SDL_ttf opens the shipped fonts from memory once per pixel size.
#include "engine/render/Resources.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cassert>
#include <fstream>
#include <iterator>

namespace engine {

struct Resources::FontFile {
    std::vector<char> bytes;
};

namespace {

// A sprite path is relative, uses "/" and never steps outside the folder.
bool AcceptablePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.back() == '/') return false;
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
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

Sprite::Sprite(std::string path, SDL_Surface* surface, uint64_t id)
    : path(std::move(path)), surface(surface), id(id) {}

Sprite::~Sprite() {
    SDL_FreeSurface(surface);
}

int Sprite::Width() const {
    return surface->w;
}
int Sprite::Height() const {
    return surface->h;
}

Resources::Resources(std::filesystem::path assetsDir) : assetsDir(std::move(assetsDir)) {}

Resources::~Resources() {
    for (auto& [key, font] : fonts)
        if (font) TTF_CloseFont(font);
    for (auto& [size, font] : symbolFonts)
        if (font) TTF_CloseFont(font);
    if (ttfReady) TTF_Quit();
}

std::filesystem::path Resources::SpriteFile(std::string_view path) const {
    if (!AcceptablePath(path)) return {};
    std::filesystem::path file = assetsDir / "sprites" / std::filesystem::path(std::string(path));
    file += ".png";
    return file;
}

bool Resources::SpriteExists(std::string_view path) const {
    auto file = SpriteFile(path);
    std::error_code ec;
    return !file.empty() && std::filesystem::is_regular_file(file, ec);
}

const Sprite* Resources::GetSprite(std::string_view path) {
    if (auto it = sprites.find(path); it != sprites.end()) return it->second.get();
    std::unique_ptr<Sprite> sprite;
    if (SpriteExists(path)) {
        if (SDL_Surface* loaded = IMG_Load(SpriteFile(path).string().c_str())) {
            // One pixel format for every sprite, so that every renderer
            // uploads them the same way and blends alpha.
            SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(loaded);
            if (rgba) sprite = std::make_unique<Sprite>(std::string(path), rgba, nextSpriteId++);
        }
    }
    const Sprite* result = sprite.get();
    sprites.emplace(std::string(path), std::move(sprite));
    return result;
}

_TTF_Font* Resources::OpenFont(std::unique_ptr<FontFile>& file, const std::filesystem::path* candidates,
                               size_t count, int pixelSize) {
    if (!ttfReady) {
        if (TTF_Init() != 0) return nullptr;
        ttfReady = true;
    }
    if (!file) {
        file = std::make_unique<FontFile>();
        for (size_t i = 0; i < count && file->bytes.empty(); ++i) {
            std::ifstream in(candidates[i], std::ios::binary);
            file->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    if (file->bytes.empty()) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(file->bytes.data(), static_cast<int>(file->bytes.size()));
    return rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
}

_TTF_Font* Resources::GetFont(FontFace face, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, 512);
    if (auto it = fonts.find({face, pixelSize}); it != fonts.end()) return it->second;
    const std::filesystem::path file = assetsDir / "fonts" / FontFileName(face);
    TTF_Font* font = OpenFont(fontFiles[face == FontFace::Bold ? 1 : 0], &file, 1, pixelSize);
    fonts.emplace(std::make_pair(face, pixelSize), font);
    return font;
}

_TTF_Font* Resources::GetSymbolFont(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, 512);
    if (auto it = symbolFonts.find(pixelSize); it != symbolFonts.end()) return it->second;
    const std::filesystem::path files[] = {assetsDir / "fonts" / "Symbola.ttf",
                                           "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"};
    TTF_Font* font = OpenFont(fontFiles[2], files, std::size(files), pixelSize);
    symbolFonts.emplace(pixelSize, font);
    return font;
}

}  // namespace engine
