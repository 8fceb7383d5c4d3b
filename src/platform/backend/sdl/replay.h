// Replays a render::DrawList on an SDL renderer: the desktop half of drawing (the other half,
// deciding what is seen, is shared with the web build).
//
// Per pass: the pass's target (the screen, or a target texture kept per id, made afresh and
// transparent when it is new, its size changes or the pass says it was released) is cleared
// to the pass colour if it asks; a viewport narrower than the target limits both the clear
// and every command to that rectangle (commands keep target coordinates). Then the commands
// run in order: sprites from the sprite source (textures cached by name, rotated about their
// centre, tinted, "fit" ones shrunk to the image's shape), rectangles (filled or outlined, rounded
// corners as triangles), lines of a width (mitred quads), text (text.h; vertically centred
// in its box when the box has a height, else hanging from its top), target pictures, and a
// clip stack whose rectangles intersect. Unknown sprites and targets draw nothing; an
// unknown sprite name is logged once.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/sdl/text.h"
#include "platform/render/draw_list.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace sdlbackend {

class Replayer final : public backend::Replayer {
public:
    explicit Replayer(SDL_Renderer* renderer, TextDef text = {});
    ~Replayer() override;
    Replayer(const Replayer&) = delete;
    Replayer& operator=(const Replayer&) = delete;

    // Draws every pass; the screen is the render target afterwards.
    void replay(const render::DrawList& list) override;

    const render::TextMeasurer& measurer() const override { return text_; }
    TextCache& text() { return text_; }

    // Forgets every texture (after SDL reports that the renderer lost them).
    void dropTextures();
    std::size_t targetCount() const { return targets_.size(); }

    // Targets not drawn for this many replays are freed.
    static constexpr int kTargetIdleFrames = 120;

private:
    struct Target {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        long long lastUsed = 0;
    };
    struct ClipRect {
        float x0, y0, x1, y1;
    };

    void beginPass(const render::Pass& pass, int width, int height);
    void drawSprite(const render::SpriteCmd& c);
    void drawRect(const render::RectCmd& c);
    void drawText(const render::TextCmd& c);
    void drawLine(const render::LineCmd& c);
    void drawTargetImage(const render::TargetImageCmd& c, int currentTarget);
    void clip(const render::ClipCmd& c);
    void applyClip();
    SDL_Texture* sprite(const std::string& name);
    void freeIdleTargets();

    SDL_Renderer* renderer_;
    TextCache text_;
    std::map<std::string, SDL_Texture*, std::less<>> sprites_; // null: no such sprite
    std::map<int, Target> targets_;
    std::vector<ClipRect> clips_; // [0] the pass's viewport
    bool clipEmpty_ = false;
    long long replays_ = 0;
};

} // namespace sdlbackend
