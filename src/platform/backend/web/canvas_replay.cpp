/*
 * Turns a frame's draw list into one flat run of floats and one block of text, then passes both to
 * the page's script in a single call. CanvasReplayer::replay() empties the encoder, lets it append
 * the passes one after another, and only then calls the page. While a pass is being packed, the
 * encoder asks back for sprite ids, and a name seen for the first time has its pixels uploaded at
 * that moment, so the ids in the buffer are defined before the page replays it. Text measuring is
 * a separate path with its own cache and needs no attached canvas here.
 */
#include "platform/backend/web/canvas_replay.h"

#include <emscripten/emscripten.h>

#include <cstddef>
#include <optional>

#include "platform/engine/log.h"
#include "platform/render/sprite_source.h"

// The buffer runtime.js replays, one record per command (all fields floats):
//   Pass         1, target, width, height, clear r, g, b, a, clearTarget, targetReleased,
//                viewport x, y, w, h                                               (14)
//   Sprite       2, sprite id, cx, cy, w, h, rotation, tint r, g, b, a, fit          (12)
//   Rect         3, x, y, w, h, r, g, b, a, radius, outline                          (11)
//   Text         4, string index, x, y, w, h, size, r, g, b, a, align, bold          (13)
//   Line         5, point count n, width, r, g, b, a, then n x/y pairs           (7 + 2n)
//   TargetImage  6, target, x, y, w, h, tint r, g, b, a                              (10)
//   Clip         7, push, x, y, w, h                                                  (6)
// Texts travel in one UTF-8 string table, each text ended by '\0', indexed in order.

EM_JS(int, webjs_canvas_attach, (const char* id),
      { return ArenaWeb.canvas.attach(UTF8ToString(id)) ? 1 : 0; });
// Pointers reach the script as plain addresses in the module's memory, so the sizes have to travel
// beside them.
EM_JS(void, webjs_canvas_define_sprite, (int id, const void* rgba, int w, int h),
      { ArenaWeb.canvas.defineSprite(id, rgba, w, h); });
// `count` is a number of floats, while `len` is a number of bytes, terminators included.
EM_JS(void, webjs_canvas_replay, (const float* floats, int count, const char* strings, int len),
      { ArenaWeb.canvas.replay(floats, count, strings, len); });
EM_JS(double, webjs_canvas_measure, (const char* text, int len, int bold),
      { return ArenaWeb.canvas.measure(text, len, bold); });

namespace webbackend {

// The page is asked only on a cache miss, and one stored width serves all sizes: a text 250 wide
// at 100 pixels comes out as 250 * 24 / 100 = 60 at size 24.
float CanvasTextMeasurer::width(const std::string& utf8, float size, bool bold) const {
    // Written as !(size > 0) so that a NaN size also gives 0.
    if (utf8.empty() || !(size > 0)) {
        return 0;
    }
    // The weight byte comes first, so regular "bGo" becomes "rbGo" and cannot meet bold "Go",
    // which is "bGo".
    std::string key;
    key.reserve(utf8.size() + 1);
    key += bold ? 'b' : 'r';
    key += utf8;
    auto it = cache_.find(key);
    if (it == cache_.end()) {
        // Tested only on a miss, before adding, so the map never holds more than kCacheLimit
        // entries. The iterator is replaced by the emplace below, so none into the emptied map is
        // used.
        if (cache_.size() >= kCacheLimit) {
            cache_.clear();
        }
        const auto w = static_cast<float>(
            webjs_canvas_measure(utf8.data(), static_cast<int>(utf8.size()), bold ? 1 : 0));
        it = cache_.emplace(std::move(key), w).first;
    }
    return it->second * size / 100.0f;
}

// All three are reset together because Text records name their string by its position in this
// frame's table.
void DrawListEncoder::begin() {
    floats_.clear();
    strings_.clear();
    stringCount_ = 0;
}

void DrawListEncoder::color(const render::Color& c) {
    floats_.insert(floats_.end(), {c.r, c.g, c.b, c.a});
}

// Returns the position of the text just added, counting from 0. Replacing a NUL by a space matters
// beyond this one text: "a\0b" would otherwise read as two entries and shift the index of each
// later text by one.
int DrawListEncoder::addString(std::string_view utf8) {
    // A NUL would end the text early on the page's side; texts never hold one on purpose.
    for (char ch : utf8) {
        strings_ += ch == '\0' ? ' ' : ch;
    }
    strings_ += '\0';
    return stringCount_++;
}

// Records carry no length of their own, apart from a line's point count, so the order and number
// of floats written here must match the layout above exactly. One float too few would make the
// reader take the next opcode as data.
void DrawListEncoder::addPass(const render::Pass& pass,
                              const std::function<int(const std::string&)>& spriteId) {
    auto put = [this](float v) { floats_.push_back(v); };
    put(Pass);
    put(static_cast<float>(pass.target));
    put(static_cast<float>(pass.width));
    put(static_cast<float>(pass.height));
    color(pass.clear);
    put(pass.clearTarget ? 1.0f : 0.0f);
    put(pass.targetReleased ? 1.0f : 0.0f);
    put(pass.viewportX);
    put(pass.viewportY);
    put(pass.viewportW);
    put(pass.viewportH);
    // `order` interleaves the kinds: each entry names a kind and a position in that kind's own
    // array, which keeps the drawing order across kinds.
    for (const render::DrawCmd& cmd : pass.order) {
        // A negative index would become a huge value in this cast and so fail the bounds checks
        // below.
        const auto i = static_cast<std::size_t>(cmd.index);
        switch (cmd.kind) {
        case render::DrawCmd::Kind::Sprite: {
            // As in the other cases, the check comes before any float is written, so a dropped
            // command leaves no partial record. The break leaves the switch only, and the loop
            // goes on.
            if (i >= pass.sprites.size()) {
                break;
            }
            const render::SpriteCmd& c = pass.sprites[i];
            // This call may upload the sprite, and it has to come before the record is started
            // because a negative id drops the command.
            const int id = spriteId(c.sprite);
            if (id < 0) {
                break;
            }
            floats_.insert(floats_.end(), {static_cast<float>(Sprite), static_cast<float>(id), c.cx,
                                           c.cy, c.w, c.h, c.rotation});
            color(c.tint);
            put(c.fit ? 1.0f : 0.0f);
            break;
        }
        case render::DrawCmd::Kind::Rect: {
            if (i >= pass.rects.size()) {
                break;
            }
            const render::RectCmd& c = pass.rects[i];
            floats_.insert(floats_.end(), {static_cast<float>(Rect), c.x, c.y, c.w, c.h});
            color(c.color);
            put(c.radius);
            put(c.outline);
            break;
        }
        case render::DrawCmd::Kind::Text: {
            // An empty text takes neither a record nor a place in the string table.
            if (i >= pass.texts.size() || pass.texts[i].utf8.empty()) {
                break;
            }
            const render::TextCmd& c = pass.texts[i];
            const int index = addString(c.utf8);
            floats_.insert(floats_.end(), {static_cast<float>(Text), static_cast<float>(index), c.x,
                                           c.y, c.w, c.h, c.size});
            color(c.color);
            // The alignment travels as its numeric value, so the enum's values are part of the
            // buffer's layout.
            put(static_cast<float>(static_cast<int>(c.align)));
            put(c.bold ? 1.0f : 0.0f);
            break;
        }
        case render::DrawCmd::Kind::Line: {
            if (i >= pass.lines.size()) {
                break;
            }
            const render::LineCmd& c = pass.lines[i];
            // Points are flat x, y values, and an odd one at the end is ignored: 7 values give n =
            // 3, so 6 are copied and the record is 7 + 6 = 13 floats long. Fewer than two points
            // make no line.
            const std::size_t n = c.points.size() / 2;
            if (n < 2) {
                break;
            }
            floats_.insert(floats_.end(),
                           {static_cast<float>(Line), static_cast<float>(n), c.width});
            color(c.color);
            floats_.insert(floats_.end(), c.points.begin(),
                           c.points.begin() + static_cast<std::ptrdiff_t>(2 * n));
            break;
        }
        case render::DrawCmd::Kind::TargetImage: {
            if (i >= pass.targetImages.size()) {
                break;
            }
            const render::TargetImageCmd& c = pass.targetImages[i];
            floats_.insert(floats_.end(), {static_cast<float>(TargetImage),
                                           static_cast<float>(c.target), c.x, c.y, c.w, c.h});
            color(c.tint);
            break;
        }
        case render::DrawCmd::Kind::Clip: {
            if (i >= pass.clips.size()) {
                break;
            }
            const render::ClipCmd& c = pass.clips[i];
            // The rectangle is written even when `push` is false, which keeps the record at its
            // fixed six floats.
            floats_.insert(floats_.end(),
                           {static_cast<float>(Clip), c.push ? 1.0f : 0.0f, c.x, c.y, c.w, c.h});
            break;
        }
        }
    }
}

// Must succeed before replay() does anything; until then frames are dropped silently.
bool CanvasReplayer::attach(const char* canvasId) {
    attached_ = webjs_canvas_attach(canvasId) != 0;
    if (!attached_) {
        engine::logError(std::string("render: the page has no canvas \"") + canvasId + "\"");
    }
    return attached_;
}

// Looks the name up and, on a miss, loads and uploads the sprite. The outcome is stored either
// way, so an unknown name costs one search and one warning, not one per frame.
int CanvasReplayer::spriteId(const std::string& name) {
    auto it = spriteIds_.find(name);
    if (it != spriteIds_.end()) {
        return it->second;
    }
    int id = -1;
    const std::optional<render::SpritePixels> img = render::findSprite(name);
    if (!img) {
        engine::logWarning("render: no sprite named \"" + name + "\"");
    } else {
        // Ids count up from 0, and unknown names do not use one up.
        id = nextSprite_++;
        webjs_canvas_define_sprite(id, img->rgba.data(), img->width, img->height);
    }
    spriteIds_.emplace(name, id);
    return id;
}

void CanvasReplayer::replay(const render::DrawList& list) {
    if (!attached_) {
        return;
    }
    encoder_.begin();
    const auto ids = [this](const std::string& name) { return spriteId(name); };
    for (const render::Pass& pass : list.passes) {
        // A pass into a target without a positive size is left out with all its commands. Target 0
        // is exempt from this test.
        if (pass.target != 0 && (pass.width <= 0 || pass.height <= 0)) {
            continue;
        }
        encoder_.addPass(pass, ids);
    }
    const std::vector<float>& f = encoder_.floats();
    const std::string& s = encoder_.strings();
    // The pointers lead into the encoder's own buffers and hold only until those are next changed,
    // at the latest by the next begin().
    webjs_canvas_replay(f.data(), static_cast<int>(f.size()), s.data(), static_cast<int>(s.size()));
}

} // namespace webbackend
