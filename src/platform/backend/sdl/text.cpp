/*
 * Measures strings and turns them into textures through SDL_ttf, opening fonts on first use and
 * keeping them until destruction. Both width() and image() round the size the same way and take
 * the font from font(), so a string is measured with the font that draws it. Finished textures sit
 * in a map, while a list holds the same keys in order of use; the two must change together,
 * because each map entry stores its place in the list. The renderer has to outlive the cache's
 * textures.
 */
#include "platform/backend/sdl/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"

namespace sdlbackend {

TextCache::TextCache(SDL_Renderer* renderer, TextDef def)
    : renderer_(renderer), def_(std::move(def)) {
    // The cap is at least 1 because image() evicts first and then stores the new picture, whose
    // texture it returns.
    if (def_.maxCachedTexts == 0) {
        def_.maxCachedTexts = 1;
    }
    if (TTF_Init() != 0) {
        engine::logError(std::string("text: cannot start SDL_ttf: ") + TTF_GetError());
        fontsMissing_ = true;
        return;
    }
    ttfInit_ = true;
}

TextCache::~TextCache() {
    dropTextures();
    // Fonts must be closed before TTF_Quit, which runs only if the matching TTF_Init succeeded.
    for (auto& [key, f] : fonts_) {
        if (f) {
            TTF_CloseFont(f);
        }
    }
    if (ttfInit_) {
        TTF_Quit();
    }
}

int TextCache::pixelSize(float size) {
    // Written as a negation so that NaN also ends up as 1, along with zero and negative sizes.
    // Otherwise 13.5 becomes 14, 0.3 is raised to 1 and 900 is cut to 512.
    if (!(size > 0)) {
        return 1;
    }
    return std::clamp(static_cast<int>(std::lround(size)), 1, 512);
}

TTF_Font* TextCache::font(int size, bool bold) const {
    if (fontsMissing_) {
        return nullptr;
    }
    const auto key = std::make_pair(size, bold);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) {
        return it->second;
    }
    const std::string& path = bold ? def_.boldFont : def_.regularFont;
    // SDL_ttf sizes fonts in points at 72 dpi, which is one point per pixel.
    TTF_Font* f = TTF_OpenFont(path.c_str(), size);
    if (!f) {
        engine::logError("text: cannot open the font " + path + ": " + TTF_GetError() +
                         "; text is not drawn");
        // One failed open turns off every later lookup, including sizes already open, which keeps
        // the log to a single message.
        fontsMissing_ = true;
        return nullptr;
    }
    fonts_[key] = f;
    return f;
}

float TextCache::width(const std::string& utf8, float size, bool bold) const {
    if (utf8.empty()) {
        return 0;
    }
    const int px = pixelSize(size);
    TTF_Font* f = font(px, bold);
    float widest = 0;
    std::size_t start = 0;
    // `<=` lets a trailing newline produce a last, empty line: for "ab\n" the second round starts
    // at 3, finds width 0 and ends the loop.
    while (start <= utf8.size()) {
        std::size_t end = utf8.find('\n', start);
        if (end == std::string::npos) {
            end = utf8.size();
        }
        const std::string line = utf8.substr(start, end - start);
        float w = 0;
        int tw = 0, th = 0;
        if (line.empty()) {
            w = 0;
        } else if (f && TTF_SizeUTF8(f, line.c_str(), &tw, &th) == 0) {
            w = static_cast<float>(tw);
        } else {
            // No font: about the average advance of a proportional font.
            w = 0.55f * static_cast<float>(px) * static_cast<float>(line.size());
        }
        widest = std::max(widest, w);
        start = end + 1;
    }
    return widest;
}

TextImage TextCache::image(const std::string& utf8, float size, bool bold,
                           render::TextAlign align) {
    if (utf8.empty()) {
        return {};
    }
    const bool multiline = utf8.find('\n') != std::string::npos;
    // Alignment makes no difference to a single line, so it is stored as 0 and all alignments
    // share one entry.
    Key key{utf8, pixelSize(size), bold, multiline ? static_cast<int>(align) : 0};
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        // splice moves the node to the front without copying it, so the iterator kept in the entry
        // stays valid.
        lru_.splice(lru_.begin(), lru_, it->second.lru);
        return it->second.image;
    }

    TTF_Font* f = font(key.size, bold);
    if (!f) {
        return {};
    }
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = nullptr;
    if (multiline) {
        // The alignment is a setting of the shared font, so it is set again before each multi-line
        // rendering.
        TTF_SetFontWrappedAlign(f, align == render::TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                   : align == render::TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                       : TTF_WRAPPED_ALIGN_LEFT);
        // A wrap length of 0 breaks at the newlines only.
        surface = TTF_RenderUTF8_Blended_Wrapped(f, utf8.c_str(), white, 0);
    } else {
        surface = TTF_RenderUTF8_Blended(f, utf8.c_str(), white);
    }
    if (!surface) {
        return {}; // for example text too wide for one surface; nothing sensible to draw
    }
    TextImage img;
    img.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    img.width = surface->w;
    img.height = surface->h;
    SDL_FreeSurface(surface);
    if (!img.texture) {
        return {};
    }
    SDL_SetTextureBlendMode(img.texture, SDL_BLENDMODE_BLEND);

    // Room is made before the new entry goes in, so the count stays within the cap and the picture
    // just made cannot be the one evicted.
    while (entries_.size() >= def_.maxCachedTexts && !lru_.empty()) {
        auto old = entries_.find(lru_.back());
        if (old != entries_.end()) {
            SDL_DestroyTexture(old->second.image.texture);
            entries_.erase(old);
        }
        lru_.pop_back();
    }
    // The list takes its copy first, since the next line moves the key away and needs lru_.begin()
    // to be this node.
    lru_.push_front(key);
    entries_.emplace(std::move(key), Entry{img, lru_.begin()});
    return img;
}

void TextCache::dropTextures() {
    for (auto& [key, e] : entries_) {
        SDL_DestroyTexture(e.image.texture);
    }
    // Entries and order are emptied together; the open fonts do not depend on the renderer and
    // stay.
    entries_.clear();
    lru_.clear();
}

} // namespace sdlbackend
