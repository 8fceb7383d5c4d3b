// What a backend draws in one frame, made from the scene by the render model: a list of
// passes, each a list of commands in painter's order. Positions and sizes are in target
// pixels with the origin at the TOP-LEFT of the target (y grows downwards, as canvases and
// SDL expect); rotations are radians, clockwise on screen. The backends (desktop, web) only
// replay this list, so everything that decides what is seen lives in shared code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
};

enum class TextAlign { Left, Center, Right };

struct SpriteCmd {
    std::string sprite;   // a name of the art module (content/art/sprites.h)
    float cx = 0, cy = 0; // centre
    float w = 0, h = 0;
    float rotation = 0; // radians, clockwise on screen
    Color tint;
    bool fit = false; // keep the sprite's shape: the largest such picture inside w x h, centred
};

struct RectCmd {
    float x = 0, y = 0, w = 0, h = 0; // top-left corner and size
    Color color;
    float radius = 0;  // rounded corners
    float outline = 0; // 0: filled; >0: outline width
};

struct TextCmd {
    std::string utf8;
    float x = 0, y = 0, w = 0, h = 0; // the box the text is aligned in
    float size = 16;                  // pixel height of the font
    Color color;
    TextAlign align = TextAlign::Left;
    bool bold = false;
};

struct LineCmd {
    std::vector<float> points; // x0, y0, x1, y1, ...
    float width = 1;
    Color color;
};

// Shows the picture of a render-target pass (by its id) in a rectangle.
struct TargetImageCmd {
    int target = 0;
    float x = 0, y = 0, w = 0, h = 0;
    Color tint;
};

struct ClipCmd {
    bool push = true; // false: pop
    float x = 0, y = 0, w = 0, h = 0;
};

struct DrawCmd {
    enum class Kind : std::uint8_t { Sprite, Rect, Text, Line, TargetImage, Clip } kind;
    int index = 0; // into the pass's array of that kind
};

struct Pass {
    int target = 0;            // 0: the screen; >0: a render target id
    int width = 0, height = 0; // pixels of the target
    Color clear{0, 0, 0, 1};
    bool clearTarget = true;
    // A render target whose storage was released since it was last drawn: start it afresh.
    bool targetReleased = false;
    float viewportX = 0, viewportY = 0, viewportW = 0, viewportH = 0; // pixels (top-left origin)
    std::vector<DrawCmd> order;
    std::vector<SpriteCmd> sprites;
    std::vector<RectCmd> rects;
    std::vector<TextCmd> texts;
    std::vector<LineCmd> lines;
    std::vector<TargetImageCmd> targetImages;
    std::vector<ClipCmd> clips;

    void add(SpriteCmd c);
    void add(RectCmd c);
    void add(TextCmd c);
    void add(LineCmd c);
    void add(TargetImageCmd c);
    void add(ClipCmd c);
};

// Render-target passes come first (in the order their pictures are needed), the screen last.
struct DrawList {
    std::vector<Pass> passes;
    void clear() { passes.clear(); }
};

// Measures text for layout; each backend provides one (the headless one estimates).
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual float width(const std::string& utf8, float size, bool bold) const = 0;
};

} // namespace render
