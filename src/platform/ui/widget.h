// The rect transform of a UI element. A widget's rectangle is placed in its parent widget's
// rectangle (the nearest ancestor entity with a widget) the way a rect transform is: the
// anchors are fractions of the parent rectangle; the pivot is the point of the widget's own
// rectangle that sits at the anchor reference point moved by anchoredPosition; the size is
// the anchors' span plus sizeDelta. anchoredPosition and sizeDelta are reference pixels,
// turned into screen pixels by the root canvas's scale. The entity's transform is not used.
//
// The root of a UI tree is a Canvas (below).
//
// One widget per entity gives the rectangle (the first one attached); its subclasses add
// looks (image, label...) or behaviour (button, slider...). Subclasses that override awake or
// onDestroy must call the Widget versions: they register the widget with the UI system.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace ui {

class Canvas;
class Painter;

// Bottom-left origin, y up.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    engine::Vec2 center() const { return {x + width / 2, y + height / 2}; }
    bool contains(engine::Vec2 p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
};

class Widget : public engine::Component {
public:
    engine::Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f};
    engine::Vec2 anchoredPosition;
    engine::Vec2 sizeDelta{100, 30};
    bool raycastTarget = true; // false: pointers pass through it

    Widget();

    // Where the widget is: its rectangle, the scale of its tree and its root canvas (null for
    // a widget under no canvas, which is placed in the screen at scale 1).
    struct Placement {
        Rect rect;
        float scale = 1;
        const Canvas* canvas = nullptr;
    };
    Placement placement() const;
    // Pixels with the origin at the bottom-left of the screen; for a world-space canvas's
    // tree, world units instead.
    Rect screenRect() const { return placement().rect; }
    // Pixels (world-space canvas: world units) per reference pixel.
    float scaleFactor() const { return placement().scale; }

    Widget* parentWidget() const;

    // Drawing, called by the draw list builder for active, enabled widgets of a canvas tree.
    virtual void draw(Painter&) const {}
    // Drawn after every canvas (an open drop-down list), when asked for with deferOverlay.
    virtual void drawOverlay(Painter&) const {}
    // Widgets that show something are hit by pointers; the others only when their entity
    // carries a pointer handler.
    virtual bool isGraphic() const { return false; }
    // How far this widget's picture and its subtree are moved (reference pixels, y up).
    virtual engine::Vec2 contentOffset() const { return {}; }
    // A layout places its children itself; true when it set `out` for this child.
    virtual bool layoutChild(const Widget& child, const Placement& self, Rect& out) const;

    std::uint64_t creationSeq() const { return seq_; }

    void awake() override;
    void onDestroy() override;

protected:
    // This widget's rectangle inside a parent rectangle at a scale.
    Rect placeIn(const Rect& parent, float scale) const;

private:
    std::uint64_t seq_;
};

enum class RenderMode { ScreenSpaceOverlay, WorldSpace };

// The root of a UI tree. A screen-space overlay canvas covers the screen and scales reference
// pixels to screen pixels like a canvas scaler matching width or height: the scale is
// 2^lerp(log2(screenW / refW), log2(screenH / refH), matchWidthOrHeight). Overlay canvases are
// drawn over every camera in sortOrder (ties: creation order) and take pointers topmost first.
//
// A world-space canvas (a name over a vehicle) is a rectangle of sizeDelta reference pixels
// around its entity's position (by its pivot); one reference pixel is the entity's world
// x scale in world units. Cameras draw it after their world renderers; pointers ignore it.
class Canvas : public Widget {
public:
    engine::Vec2 referenceResolution{1280, 720};
    float matchWidthOrHeight = 0.5f; // 0: match width, 1: match height
    int sortOrder = 0;
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;

    // The placement of a canvas at the root of its tree.
    Placement rootPlacement() const;
    // True for a canvas with no widget above it.
    bool isRoot() const { return parentWidget() == nullptr; }
};

} // namespace ui
