// Replays a render::DrawList on the page's 2D canvas: the web half of drawing (deciding what is
// seen is shared with the desktop). The whole list goes to the page in one call per frame: the
// commands are packed into one float buffer and the frame's texts into one string table,
// which runtime.js walks (the layout is written down in canvas_replay.cpp). Sprites are
// uploaded once, on first use, from the sprite source into offscreen canvases; tints are
// pre-tinted canvases cached per sprite and colour. Render-target passes draw into offscreen
// canvases kept by target id (made afresh when new, resized or released; freed when not drawn
// for a while) and are shown by TargetImageCmd. Unknown sprites draw nothing and are logged
// once.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/render/draw_list.h"

namespace webbackend {

// Text widths from the canvas's measureText, in the page's font. Widths are measured once per
// text and weight at 100 pixels and scaled to the size asked for; the cache is emptied when it
// grows past kCacheLimit entries.
class CanvasTextMeasurer : public render::TextMeasurer {
public:
    float width(const std::string& utf8, float size, bool bold) const override;
    static constexpr std::size_t kCacheLimit = 4096;

private:
    mutable std::map<std::string, float, std::less<>> cache_; // weight byte + text -> width
};

// Packs draw lists into the buffers runtime.js replays.
class DrawListEncoder {
public:
    // Opcodes; runtime.js uses the same numbers.
    enum Op { Pass = 1, Sprite = 2, Rect = 3, Text = 4, Line = 5, TargetImage = 6, Clip = 7 };

    // Starts a new frame's buffers.
    void begin();
    // Appends a pass. `spriteId` gives the page's id of a sprite name, or -1 when there is none
    // (such sprites are left out).
    void addPass(const render::Pass& pass, const std::function<int(const std::string&)>& spriteId);

    const std::vector<float>& floats() const { return floats_; }
    const std::string& strings() const { return strings_; } // texts, each ended by '\0'
    int stringCount() const { return stringCount_; }

private:
    void color(const render::Color& c);
    int addString(std::string_view utf8);

    std::vector<float> floats_;
    std::string strings_;
    int stringCount_ = 0;
};

class CanvasReplayer final : public backend::Replayer {
public:
    // Finds the canvas element by id; false (logged) when the page has none.
    bool attach(const char* canvasId);

    void replay(const render::DrawList& list) override;

    const render::TextMeasurer& measurer() const override { return measurer_; }
    const DrawListEncoder& encoder() const { return encoder_; }

private:
    int spriteId(const std::string& name);

    bool attached_ = false;
    CanvasTextMeasurer measurer_;
    DrawListEncoder encoder_;
    std::map<std::string, int, std::less<>> spriteIds_; // -1: no such sprite
    int nextSprite_ = 0;
};

} // namespace webbackend
