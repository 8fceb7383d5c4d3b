/*
 * Replays a draw list through the SDL renderer, pass by pass and in command order. For each pass
 * replay() selects the window or an offscreen texture, beginPass() sets up the clip stack and
 * clears, and the draw methods follow. clip() and applyClip() maintain that stack, and clipEmpty_
 * holds back drawing while nothing is visible. Sprite textures are cached by name until
 * dropTextures(), and targets by id until they have been idle too long, with replays_ as the
 * clock. Positions are pixels from the top-left corner, y down.
 */
#include "platform/backend/sdl/replay.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/engine/log.h"
#include "platform/render/sprite_source.h"

namespace sdlbackend {
namespace {

constexpr float kPi = 3.14159265358979f;

// Clamped before scaling, since a value outside 0..1 would not fit the byte; 0.5 gives 127.5,
// rounded to 128.
Uint8 channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

SDL_Color toSdl(const render::Color& c) {
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// The modulation stays on the texture after the draw, and cached textures are shared between
// commands, so it has to be set before each copy.
void tint(SDL_Texture* t, const render::Color& c) {
    SDL_SetTextureColorMod(t, channel(c.r), channel(c.g), channel(c.b));
    SDL_SetTextureAlphaMod(t, channel(c.a));
}

SDL_Vertex vertex(float x, float y, SDL_Color c) {
    return SDL_Vertex{{x, y}, c, {0, 0}};
}

// The outline of a rounded rectangle, clockwise on screen, `segments` + 1 points per corner.
void roundedPath(std::vector<SDL_FPoint>& out, float x, float y, float w, float h, float r,
                 int segments) {
    out.clear();
    const float cx[4] = {x + r, x + w - r, x + w - r, x + r};
    const float cy[4] = {y + r, y + r, y + h - r, y + h - r};
    // Corners run top-left, top-right, bottom-right, bottom-left. As y points down, growing angles
    // turn clockwise: for x = y = 0 and r = 4 the first corner starts at (0, 4), angle pi, and
    // ends at (4, 0), angle 1.5 pi. A radius of 0 still yields every point, all on the corner, so
    // the point count depends on `segments` alone.
    const float start[4] = {kPi, 1.5f * kPi, 0.0f, 0.5f * kPi};
    for (int corner = 0; corner < 4; ++corner) {
        for (int i = 0; i <= segments; ++i) {
            const float a =
                start[corner] + 0.5f * kPi * static_cast<float>(i) / static_cast<float>(segments);
            out.push_back({cx[corner] + r * std::cos(a), cy[corner] + r * std::sin(a)});
        }
    }
}

} // namespace

Replayer::Replayer(SDL_Renderer* renderer, TextDef text)
    : renderer_(renderer), text_(renderer, std::move(text)) {}

Replayer::~Replayer() {
    // SDL destroys a renderer's textures along with it, so the replayer has to go before the
    // renderer does.
    dropTextures();
}

void Replayer::dropTextures() {
    for (auto& [name, t] : sprites_) {
        if (t) {
            SDL_DestroyTexture(t);
        }
    }
    // This also forgets the null entries of sprites that failed, so those names are tried and
    // logged again.
    sprites_.clear();
    for (auto& [id, t] : targets_) {
        if (t.texture) {
            SDL_DestroyTexture(t.texture);
        }
    }
    targets_.clear();
    text_.dropTextures();
}

void Replayer::replay(const render::DrawList& list) {
    // Counted up before any pass, so the first replay is 1 and a lastUsed of 0 can mark a texture
    // that has not been drawn to.
    ++replays_;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    for (const render::Pass& pass : list.passes) {
        // Each pass starts its own stack, so a push without a pop does not reach into the next
        // one.
        clips_.clear();
        if (pass.target != 0) {
            if (pass.width <= 0 || pass.height <= 0) {
                continue;
            }
            Target& t = targets_[pass.target];
            // A new size or a released target forces a new texture, which starts transparent;
            // otherwise the content of earlier replays stays and the pass draws over it.
            if (t.texture &&
                (t.width != pass.width || t.height != pass.height || pass.targetReleased)) {
                SDL_DestroyTexture(t.texture);
                t.texture = nullptr;
            }
            if (!t.texture) {
                t.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                              SDL_TEXTUREACCESS_TARGET, pass.width, pass.height);
                if (!t.texture) {
                    engine::logError("render: cannot make render target " +
                                     std::to_string(pass.target) + ": " + SDL_GetError());
                    // Removes the entry that the lookup above created, so that no target without a
                    // texture is left in the map.
                    targets_.erase(pass.target);
                    continue;
                }
                t.width = pass.width;
                t.height = pass.height;
                t.lastUsed = 0;
                SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
            }
            const bool fresh = t.lastUsed == 0;
            t.lastUsed = replays_;
            SDL_SetRenderTarget(renderer_, t.texture);
            if (fresh) {
                // A new texture holds whatever the driver left there; it starts transparent.
                SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
                SDL_RenderClear(renderer_);
            }
            beginPass(pass, t.width, t.height);
        } else {
            SDL_SetRenderTarget(renderer_, nullptr);
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(renderer_, &w, &h);
            beginPass(pass, w, h);
        }

        for (const render::DrawCmd& cmd : pass.order) {
            // A negative index turns into a huge unsigned value and fails the same bounds checks
            // as one past the end.
            const auto i = static_cast<std::size_t>(cmd.index);
            switch (cmd.kind) {
            case render::DrawCmd::Kind::Sprite:
                if (i < pass.sprites.size() && !clipEmpty_) {
                    drawSprite(pass.sprites[i]);
                }
                break;
            case render::DrawCmd::Kind::Rect:
                if (i < pass.rects.size() && !clipEmpty_) {
                    drawRect(pass.rects[i]);
                }
                break;
            case render::DrawCmd::Kind::Text:
                if (i < pass.texts.size() && !clipEmpty_) {
                    drawText(pass.texts[i]);
                }
                break;
            case render::DrawCmd::Kind::Line:
                if (i < pass.lines.size() && !clipEmpty_) {
                    drawLine(pass.lines[i]);
                }
                break;
            case render::DrawCmd::Kind::TargetImage:
                if (i < pass.targetImages.size() && !clipEmpty_) {
                    drawTargetImage(pass.targetImages[i], pass.target);
                }
                break;
            // Clip commands run even while the clip is empty, because a pop is what makes drawing
            // possible again.
            case render::DrawCmd::Kind::Clip:
                if (i < pass.clips.size()) {
                    clip(pass.clips[i]);
                }
                break;
            }
        }
    }
    // The target is unset before idle textures are freed, so none of them is still being rendered
    // to. Viewport and clip are reset for whatever draws next.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    clips_.clear();
    clipEmpty_ = false;
    freeIdleTargets();
}

void Replayer::beginPass(const render::Pass& pass, int w, int h) {
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    const ClipRect whole{0, 0, static_cast<float>(w), static_cast<float>(h)};
    ClipRect base = whole;
    // The pass viewport is applied as a clip and SDL's own viewport stays whole, so command
    // positions count from the target's corner and not from the viewport's. It is cut to the
    // target: on a width of 100, a viewport at x = 80 that is 50 wide covers 80 to 100.
    if (pass.viewportW > 0 && pass.viewportH > 0) {
        base = {std::max(whole.x0, pass.viewportX), std::max(whole.y0, pass.viewportY),
                std::min(whole.x1, pass.viewportX + pass.viewportW),
                std::min(whole.y1, pass.viewportY + pass.viewportH)};
    }
    clips_.push_back(base);
    // Comes before the clear, which needs clipEmpty_ for this pass.
    applyClip();
    if (!pass.clearTarget || clipEmpty_) {
        return;
    }
    const SDL_Color c = toSdl(pass.clear);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    if (base.x0 <= 0 && base.y0 <= 0 && base.x1 >= whole.x1 && base.y1 >= whole.y1) {
        SDL_RenderClear(renderer_);
    } else {
        // Clearing ignores the clip, so a viewport is cleared by overwriting its rectangle.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        const SDL_FRect r{base.x0, base.y0, base.x1 - base.x0, base.y1 - base.y0};
        SDL_RenderFillRectF(renderer_, &r);
        // Filled rectangles and untextured geometry use the renderer's blend mode, so translucent
        // shapes depend on this being put back.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
}

void Replayer::applyClip() {
    const ClipRect& c = clips_.back();
    // Rounds outward so that partly covered pixels stay visible: 10.2 to 20.5 becomes 10 to 21.
    // The stack keeps the unrounded values, so nested clips do not add up rounding.
    const int x0 = static_cast<int>(std::floor(c.x0)), y0 = static_cast<int>(std::floor(c.y0));
    const int x1 = static_cast<int>(std::ceil(c.x1)), y1 = static_cast<int>(std::ceil(c.y1));
    clipEmpty_ = x1 <= x0 || y1 <= y0;
    if (clipEmpty_) {
        return; // nothing is drawn until the clip is popped
    }
    const SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
    SDL_RenderSetClipRect(renderer_, &r);
}

void Replayer::clip(const render::ClipCmd& c) {
    if (c.push) {
        const ClipRect& top = clips_.back();
        // The new clip is the overlap with the current one: 0 to 100 and 60 to 140 give 60 to 100.
        // Without overlap the end falls before the start, which applyClip() treats as empty, and
        // clips nested inside stay empty as well. The rectangle is complete before push_back can
        // move the storage `top` refers to.
        clips_.push_back({std::max(top.x0, c.x), std::max(top.y0, c.y), std::min(top.x1, c.x + c.w),
                          std::min(top.y1, c.y + c.h)});
    } else if (clips_.size() > 1) { // the viewport is never popped
        clips_.pop_back();
    }
    applyClip();
}

SDL_Texture* Replayer::sprite(const std::string& name) {
    auto it = sprites_.find(name);
    if (it != sprites_.end()) {
        return it->second;
    }
    SDL_Texture* t = nullptr;
    const std::optional<render::SpritePixels> img = render::findSprite(name);
    if (!img) {
        engine::logWarning("render: no sprite named \"" + name + "\"");
    } else {
        t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                              img->width, img->height);
        if (t) {
            // The row length is in bytes, four per pixel with no padding between rows.
            SDL_UpdateTexture(t, nullptr, img->rgba.data(), img->width * 4);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        } else {
            engine::logError("render: cannot make the texture of \"" + name +
                             "\": " + SDL_GetError());
        }
    }
    // A failure is stored as null, so a missing sprite is looked up and logged once and not at
    // every draw.
    sprites_.emplace(name, t);
    return t;
}

void Replayer::drawSprite(const render::SpriteCmd& c) {
    SDL_Texture* t = sprite(c.sprite);
    if (!t || c.w == 0 || c.h == 0) {
        return;
    }
    tint(t, c.tint);
    // Negative sizes ask for mirroring; the sign is dropped here and becomes a flip below.
    float w = std::fabs(c.w), h = std::fabs(c.h);
    if (c.fit) {
        int tw = 0, th = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
        if (tw > 0 && th > 0) {
            // The smaller ratio keeps the whole image inside the box: a 50x50 texture in a 200x100
            // box has ratios 4 and 2, and is drawn 100x100 around the same centre.
            const float scale = std::min(w / static_cast<float>(tw), h / static_cast<float>(th));
            w = static_cast<float>(tw) * scale;
            h = static_cast<float>(th) * scale;
        }
    }
    const SDL_FRect dst{c.cx - w / 2, c.cy - h / 2, w, h};
    int flip = SDL_FLIP_NONE;
    if (c.w < 0) {
        flip |= SDL_FLIP_HORIZONTAL;
    }
    if (c.h < 0) {
        flip |= SDL_FLIP_VERTICAL;
    }
    // SDL takes degrees, clockwise, and a null centre turns the image about the middle of `dst`.
    SDL_RenderCopyExF(renderer_, t, nullptr, &dst, static_cast<double>(c.rotation) * 180.0 / kPi,
                      nullptr, static_cast<SDL_RendererFlip>(flip));
}

void Replayer::drawRect(const render::RectCmd& c) {
    // Written as a negated comparison so that NaN sizes are turned away too.
    if (!(c.w > 0) || !(c.h > 0)) {
        return;
    }
    const SDL_Color col = toSdl(c.color);
    const float half = std::min(c.w, c.h) / 2;
    const float r = std::clamp(c.radius, 0.0f, half);
    // An outline as thick as half the shorter side leaves no hole, so it is drawn filled: for
    // 20x10 that starts at 5.
    const bool filled = c.outline <= 0 || c.outline >= half;
    SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);

    if (r < 0.5f) {
        if (filled) {
            const SDL_FRect f{c.x, c.y, c.w, c.h};
            SDL_RenderFillRectF(renderer_, &f);
            return;
        }
        const float o = c.outline;
        // The left and right strips leave out the corners that the top and bottom ones cover;
        // overlapping strips would blend a translucent colour twice there.
        const SDL_FRect sides[4] = {{c.x, c.y, c.w, o},
                                    {c.x, c.y + c.h - o, c.w, o},
                                    {c.x, c.y + o, o, c.h - 2 * o},
                                    {c.x + c.w - o, c.y + o, o, c.h - 2 * o}};
        SDL_RenderFillRectsF(renderer_, sides, 4);
        return;
    }

    // Larger corners get more steps: a radius of 10 gives 5 segments, thus 6 points a corner and
    // 24 in all. The range is 2, up to radius 4, to 16, above radius 30.
    const int segments = std::clamp(static_cast<int>(std::ceil(r / 2)), 2, 16);
    std::vector<SDL_FPoint> outer;
    roundedPath(outer, c.x, c.y, c.w, c.h, r, segments);
    const int n = static_cast<int>(outer.size());
    std::vector<SDL_Vertex> verts;
    std::vector<int> idx;
    if (filled) {
        verts.push_back(vertex(c.x + c.w / 2, c.y + c.h / 2, col));
        for (const SDL_FPoint& p : outer) {
            verts.push_back(vertex(p.x, p.y, col));
        }
        for (int i = 0; i < n; ++i) {
            // A fan around the centre vertex 0, which works because the shape is convex. The
            // modulo closes it: with 24 points the last triangle is 0, 24, 1.
            idx.insert(idx.end(), {0, 1 + i, 1 + (i + 1) % n});
        }
    } else {
        const float o = c.outline;
        std::vector<SDL_FPoint> inner;
        // Using the same `segments` gives the inner path as many points as the outer, so they pair
        // up by index. An outline thicker than the radius leaves square inner corners.
        roundedPath(inner, c.x + o, c.y + o, c.w - 2 * o, c.h - 2 * o, std::max(0.0f, r - o),
                    segments);
        for (int i = 0; i < n; ++i) {
            verts.push_back(vertex(outer[i].x, outer[i].y, col));
            verts.push_back(vertex(inner[i].x, inner[i].y, col));
        }
        for (int i = 0; i < n; ++i) {
            // Outer points have even indices and inner ones odd; two triangles fill the gap
            // between neighbouring pairs, and the last pair joins the first.
            const int a = 2 * i, b = 2 * ((i + 1) % n);
            idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
    SDL_RenderGeometry(renderer_, nullptr, verts.data(), static_cast<int>(verts.size()), idx.data(),
                       static_cast<int>(idx.size()));
}

void Replayer::drawLine(const render::LineCmd& c) {
    std::vector<SDL_FPoint> pts;
    for (std::size_t i = 0; i + 1 < c.points.size(); i += 2) {
        const SDL_FPoint p{c.points[i], c.points[i + 1]};
        // Points closer than 1e-4 to the last one kept are dropped, since a segment of zero length
        // would make the normals below divide by zero. The list holds x, y pairs, and an odd value
        // at the end is ignored.
        if (pts.empty() || std::hypot(p.x - pts.back().x, p.y - pts.back().y) > 1e-4f) {
            pts.push_back(p);
        }
    }
    if (pts.size() < 2) {
        return;
    }
    const SDL_Color col = toSdl(c.color);
    const float hw = std::max(c.width, 1.0f) / 2;
    const std::size_t n = pts.size();
    // Unit normals of the segments.
    std::vector<SDL_FPoint> normals(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const float dx = pts[i + 1].x - pts[i].x, dy = pts[i + 1].y - pts[i].y;
        const float len = std::hypot(dx, dy);
        normals[i] = {-dy / len, dx / len};
    }
    std::vector<SDL_Vertex> verts;
    verts.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        SDL_FPoint off;
        if (i == 0 || i == n - 1) {
            // The ends have one neighbouring segment and use its normal, so the line stops square
            // at its end points.
            const SDL_FPoint& nn = normals[i == 0 ? 0 : n - 2];
            off = {nn.x * hw, nn.y * hw};
        } else {
            // Mitre join, its length capped at twice the half width so sharp turns stay short.
            const SDL_FPoint a = normals[i - 1], b = normals[i];
            SDL_FPoint m{a.x + b.x, a.y + b.y};
            const float ml = std::hypot(m.x, m.y);
            // When the line doubles back the two normals cancel out and have no usable direction,
            // so the next segment's normal is used.
            if (ml < 1e-3f) {
                m = b;
            } else {
                m = {m.x / ml, m.y / ml};
            }
            // d is the cosine of half the turn, and dividing by it keeps both segments at full
            // width. For a right angle d is about 0.707 and the offset about 1.41 half widths; the
            // floor of 0.5 is what sets the cap.
            const float d = std::max(m.x * b.x + m.y * b.y, 0.5f);
            off = {m.x * hw / d, m.y * hw / d};
        }
        verts.push_back(vertex(pts[i].x + off.x, pts[i].y + off.y, col));
        verts.push_back(vertex(pts[i].x - off.x, pts[i].y - off.y, col));
    }
    std::vector<int> idx;
    idx.reserve(6 * (n - 1));
    for (int i = 0; i + 1 < static_cast<int>(n); ++i) {
        const int a = 2 * i, b = 2 * (i + 1);
        // Neighbouring segments share the vertex pair at their joint, so no gap opens there.
        idx.insert(idx.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
    SDL_RenderGeometry(renderer_, nullptr, verts.data(), static_cast<int>(verts.size()), idx.data(),
                       static_cast<int>(idx.size()));
}

void Replayer::drawText(const render::TextCmd& c) {
    const TextImage img = text_.image(c.utf8, c.size, c.bold, c.align);
    if (!img.texture) {
        return;
    }
    float x = c.x;
    // For a box at x = 10 that is 200 wide and an image of 120, centring gives 50 and right
    // alignment 90. An image wider than the box sticks out and is not cut.
    if (c.align == render::TextAlign::Center) {
        x = c.x + (c.w - static_cast<float>(img.width)) / 2;
    } else if (c.align == render::TextAlign::Right) {
        x = c.x + c.w - static_cast<float>(img.width);
    }
    // Without a box height, c.y is the top of the text; with one, the text is centred in it.
    const float y = c.h > 0 ? c.y + (c.h - static_cast<float>(img.height)) / 2 : c.y;
    // The colour is not part of the image request; it is applied here as a tint.
    tint(img.texture, c.color);
    // Whole pixels keep the glyphs sharp.
    const SDL_FRect dst{std::round(x), std::round(y), static_cast<float>(img.width),
                        static_cast<float>(img.height)};
    SDL_RenderCopyF(renderer_, img.texture, nullptr, &dst);
}

void Replayer::drawTargetImage(const render::TargetImageCmd& c, int currentTarget) {
    if (c.target == currentTarget || !(c.w > 0) || !(c.h > 0)) {
        return; // a target cannot show itself
    }
    auto it = targets_.find(c.target);
    // Target 0 is the window and gets no entry in the map, so asking for it draws nothing, like an
    // id that no pass has drawn yet.
    if (it == targets_.end() || !it->second.texture) {
        return;
    }
    tint(it->second.texture, c.tint);
    const SDL_FRect dst{c.x, c.y, c.w, c.h};
    SDL_RenderCopyF(renderer_, it->second.texture, nullptr, &dst);
}

void Replayer::freeIdleTargets() {
    for (auto it = targets_.begin(); it != targets_.end();) {
        // lastUsed moves when a pass draws into the target, not when its image is shown, so a
        // target has to be redrawn now and then to be kept.
        if (replays_ - it->second.lastUsed > kTargetIdleFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = targets_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace sdlbackend
