/*
 * Turns the engine's current scene into draw commands for one frame. Renderers are gathered and
 * sorted once, then every camera filters that shared list by layer and bounds; world canvases are
 * fetched before the first camera, since each camera paints them after its renderers. The view
 * made from a camera holds the step from world units with y upwards to target pixels with y
 * downwards, and both the renderers and the UI painter work from it. The raw pointers collected
 * here are used only within a single build.
 */
#include "platform/frame/scene_renderer.h"

#include <algorithm>

#include "platform/render/camera.h"
#include "platform/render/render_world.h"
#include "platform/render/renderer.h"
#include "platform/ui/painter.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widget.h"

namespace frame {
namespace {

using render::Bounds;
using render::Camera;
using render::ClipCmd;
using render::DrawList;
using render::Pass;
using render::RectCmd;
using render::Renderer;
using render::RenderTarget;
using render::RenderWorld;
using render::TextMeasurer;
using render::View;

struct Item {
    int order;
    int layer;
    Bounds bounds;
    Renderer* renderer;
};

// The range test comes first because shifting a 32-bit mask by a negative amount, or by 32 or
// more, is undefined; such a layer is seen by no camera. With mask 5, layer 2 gives 5 >> 2 = 1 and
// is drawn; layer 1 gives 2, whose lowest bit is 0, and is not.
bool onLayer(std::uint32_t mask, int layer) {
    return layer >= 0 && layer < 32 && ((mask >> layer) & 1u) != 0;
}

// A camera at (10, 5) with 100 pixels per unit and an 800 by 600 rectangle at (0, 0), on a target
// 600 high, gets origin (400, 300) and half sizes 4 and 3, so it sees x 6 to 14 and y 2 to 8.
View viewOf(const Camera& cam, float targetHeight) {
    const Camera::Rect px = cam.pixelRect();
    const engine::Vec3 at = cam.entity().position();
    View v;
    v.centerX = at.x;
    v.centerY = at.y;
    // The floor keeps the divisions below finite when a camera's scale is zero or negative.
    v.pixelsPerUnit = std::max(cam.pixelsPerUnit(), 1e-6f);
    v.originX = px.x + px.width / 2;
    v.originY = targetHeight - (px.y + px.height / 2); // top-left origin
    const float halfW = px.width / 2 / v.pixelsPerUnit;
    const float halfH = px.height / 2 / v.pixelsPerUnit;
    v.seen = {at.x - halfW, at.y - halfH, at.x + halfW, at.y + halfH};
    v.cullingMask = cam.cullingMask;
    return v;
}

class Builder {
public:
    Builder(engine::Engine& e, const TextMeasurer& measure) : e_(e), measure_(measure) {}

    void build(DrawList& out) {
        out.clear();
        gather();
        std::vector<Camera*> cameras = activeCameras();
        ui::UiSystem* ui = ui::UiSystem::find(e_);
        if (ui) {
            worldCanvases_ = ui->rootCanvases(true);
        }

        for (Camera* cam : cameras) {
            RenderTarget* rt = cam->targetTexture.get();
            if (!rt) {
                continue;
            }
            Pass& pass = out.passes.emplace_back();
            pass.target = rt->id();
            pass.width = rt->width();
            pass.height = rt->height();
            pass.clear = cam->background;
            pass.clearTarget = cam->clearBackground;
            // Read before markCreated() below, so the pass carries the texture's state from before
            // this draw.
            pass.targetReleased = !rt->created();
            setViewport(pass, *cam, static_cast<float>(pass.height));
            drawCamera(*cam, pass);
            rt->markCreated();
        }

        // Added even when no camera is active, so the overlay canvases have a pass to draw into.
        Pass& screen = out.passes.emplace_back();
        screen.width = e_.screenWidth();
        screen.height = e_.screenHeight();
        screen.viewportW = static_cast<float>(screen.width);
        screen.viewportH = static_cast<float>(screen.height);
        const auto screenH = static_cast<float>(screen.height);
        for (Camera* cam : cameras) {
            if (cam->targetTexture) {
                continue;
            }
            const Camera::Rect px = cam->pixelRect();
            const float top = screenH - px.y - px.height;
            screen.add(ClipCmd{true, px.x, top, px.width, px.height});
            if (cam->clearBackground) {
                screen.add(RectCmd{px.x, top, px.width, px.height, cam->background, 0, 0});
            }
            drawCamera(*cam, screen);
            // Ends this camera's clip, which would otherwise also cut the next camera and the
            // overlay canvases.
            screen.add(ClipCmd{false, 0, 0, 0, 0});
        }

        if (ui) {
            ui::Painter painter(screen, measure_, e_.time().time, {1, 0, screenH});
            for (ui::Canvas* canvas : ui->rootCanvases(false)) {
                painter.paintTree(canvas->entity());
            }
            painter.paintOverlays();
        }
    }

private:
    // Every active renderer's world state, once for all cameras, sorted by draw order.
    void gather() {
        items_.clear();
        const RenderWorld* world = RenderWorld::find(e_);
        if (!world) {
            return;
        }
        items_.reserve(world->renderers().size());
        for (Renderer* r : world->renderers()) {
            Bounds b;
            // An inactive renderer is not asked to prepare, and one whose prepare() returns false
            // is left out for every camera of the frame.
            if (r->isActiveAndEnabled() && r->prepare(b)) {
                items_.push_back({r->order, r->entity().layer(), b, r});
            }
        }
        // The registry is in creation order; a stable sort keeps it within one order.
        std::stable_sort(items_.begin(), items_.end(),
                         [](const Item& a, const Item& b) { return a.order < b.order; });
    }

    std::vector<Camera*> activeCameras() const {
        std::vector<Camera*> out;
        if (const RenderWorld* world = RenderWorld::find(e_)) {
            for (Camera* c : world->cameras()) {
                if (c->isActiveAndEnabled()) {
                    out.push_back(c);
                }
            }
        }
        std::stable_sort(out.begin(), out.end(),
                         [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
        return out;
    }

    static void setViewport(Pass& pass, const Camera& cam, float targetHeight) {
        const Camera::Rect px = cam.pixelRect();
        pass.viewportX = px.x;
        pass.viewportY = targetHeight - px.y - px.height;
        pass.viewportW = px.width;
        pass.viewportH = px.height;
    }

    void drawCamera(const Camera& cam, Pass& pass) {
        const View view = viewOf(cam, static_cast<float>(pass.height));
        for (const Item& item : items_) {
            if (onLayer(view.cullingMask, item.layer) && item.bounds.overlaps(view.seen)) {
                item.renderer->emit(view, pass);
            }
        }
        if (worldCanvases_.empty()) {
            return;
        }
        // World y grows upwards, so the y offset adds the centre: with scale 100, origin (400,
        // 300) and centre (10, 5) the offsets are -600 and 800, and the centre lands on 1000 - 600
        // = 400 and 800 - 500 = 300.
        const ui::Painter::Mapping map{view.pixelsPerUnit,
                                       view.originX - view.centerX * view.pixelsPerUnit,
                                       view.originY + view.centerY * view.pixelsPerUnit};
        ui::Painter painter(pass, measure_, e_.time().time, map);
        for (ui::Canvas* canvas : worldCanvases_) {
            if (!onLayer(view.cullingMask, canvas->entity().layer())) {
                continue;
            }
            const ui::Rect r = canvas->rootPlacement().rect;
            if (Bounds{r.x, r.y, r.xMax(), r.yMax()}.overlaps(view.seen)) {
                painter.paintTree(canvas->entity());
            }
        }
    }

    engine::Engine& e_;
    const TextMeasurer& measure_;
    std::vector<Item> items_;
    // Stays empty when the engine has no UI system; drawCamera() then stops after the renderers.
    std::vector<ui::Canvas*> worldCanvases_;
};

} // namespace

void buildDrawList(engine::Engine& e, DrawList& out, const TextMeasurer& measure) {
    Builder(e, measure).build(out);
}

} // namespace frame
