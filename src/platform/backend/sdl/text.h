// Text for the desktop renderer: DejaVu fonts through SDL2_ttf, one font per (pixel size,
// weight), and the pictures of drawn strings cached per (text, size, weight) with a cap on
// their count (least recently used goes first). Strings are rendered white and tinted when
// drawn, so a colour change costs nothing. Fonts that cannot be opened are logged once; text
// is then skipped and measured by an estimate.
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <string>
#include <tuple>

#include "platform/render/draw_list.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace sdlbackend {

struct TextDef {
    std::string regularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string boldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::size_t maxCachedTexts = 512;
};

// A string's picture: white, straight alpha, `width` x `height` pixels.
struct TextImage {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
};

class TextCache : public render::TextMeasurer {
public:
    TextCache(SDL_Renderer* renderer, TextDef def = {});
    ~TextCache() override;
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Pixel width of the widest line of `utf8` at `size` pixels.
    float width(const std::string& utf8, float size, bool bold) const override;

    // The picture of the string (lines split at '\n', each aligned by `align`); an empty
    // image for empty text or when the fonts are missing. Valid until the next call.
    TextImage image(const std::string& utf8, float size, bool bold, render::TextAlign align);

    // Drops every texture (the renderer lost them).
    void dropTextures();
    std::size_t cachedTexts() const { return entries_.size(); }

private:
    struct Key {
        std::string text;
        int size;
        bool bold;
        int align; // only matters for text of several lines
        bool operator<(const Key& o) const {
            return std::tie(size, bold, align, text) < std::tie(o.size, o.bold, o.align, o.text);
        }
    };
    struct Entry {
        TextImage image;
        std::list<Key>::iterator lru;
    };

    static int pixelSize(float size);
    TTF_Font* font(int size, bool bold) const;

    SDL_Renderer* renderer_;
    TextDef def_;
    bool ttfInit_ = false;
    mutable bool fontsMissing_ = false;
    mutable std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::map<Key, Entry> entries_;
    std::list<Key> lru_; // front: most recently used
};

} // namespace sdlbackend
