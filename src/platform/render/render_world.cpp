#include "platform/render/render_world.h"

#include <algorithm>

#include "platform/render/camera.h"
#include "platform/render/renderer.h"

namespace render {
namespace {

std::uint64_t gCreationSeq = 0;

// Keeps `list` sorted by creation number: new components almost always go last.
template <class T> void insertSorted(std::vector<T*>& list, T& item) {
    auto at =
        std::upper_bound(list.begin(), list.end(), item.creationSeq(),
                         [](std::uint64_t seq, const T* t) { return seq < t->creationSeq(); });
    list.insert(at, &item);
}

template <class T> void eraseSorted(std::vector<T*>& list, T& item) {
    auto at =
        std::lower_bound(list.begin(), list.end(), item.creationSeq(),
                         [](const T* t, std::uint64_t seq) { return t->creationSeq() < seq; });
    if (at != list.end() && *at == &item) {
        list.erase(at);
    }
}

} // namespace

std::uint64_t nextCreationSeq() {
    return ++gCreationSeq;
}

RenderWorld& RenderWorld::of(engine::Engine& e) {
    if (RenderWorld* w = find(e)) {
        return *w;
    }
    return e.addSystem<RenderWorld>();
}

void RenderWorld::add(Renderer& r) {
    insertSorted(renderers_, r);
}
void RenderWorld::remove(Renderer& r) {
    eraseSorted(renderers_, r);
}
void RenderWorld::add(Camera& c) {
    insertSorted(cameras_, c);
}
void RenderWorld::remove(Camera& c) {
    eraseSorted(cameras_, c);
}

void Renderer::awake() {
    RenderWorld::of(engine()).add(*this);
}

void Renderer::onDestroy() {
    if (RenderWorld* w = RenderWorld::find(engine())) {
        w->remove(*this);
    }
}

} // namespace render
