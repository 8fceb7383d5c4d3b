/*
 * Keeps the engine's renderers and cameras in creation order; they join in awake and leave in
 * onDestroy. Removing a renderer only leaves a null hole, and renderers() closes the holes before
 * it hands out the list, so its callers meet no null. renderers_ and seqs_ are parallel and must
 * change together.
 */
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

const std::vector<Renderer*>& RenderWorld::renderers() const {
    if (holes_ > 0) {
        compact();
    }
    return renderers_;
}

void RenderWorld::compact() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < renderers_.size(); ++i) {
        // Closes the gaps in place: n never passes i, so no entry is overwritten before it has
        // been read.
        if (renderers_[i]) {
            renderers_[n] = renderers_[i];
            seqs_[n] = seqs_[i];
            ++n;
        }
    }
    renderers_.resize(n);
    seqs_.resize(n);
    holes_ = 0;
}

void RenderWorld::add(Renderer& r) {
    const std::uint64_t seq = r.creationSeq();
    // Searches seqs_ because renderers_ may hold nulls, whose creation numbers could not be read.
    const auto at = std::upper_bound(seqs_.begin(), seqs_.end(), seq);
    renderers_.insert(renderers_.begin() + (at - seqs_.begin()), &r);
    seqs_.insert(at, seq);
}

void RenderWorld::remove(Renderer& r) {
    const auto at = std::lower_bound(seqs_.begin(), seqs_.end(), r.creationSeq());
    const auto i = static_cast<std::size_t>(at - seqs_.begin());
    // A renderer that is absent or already a hole is ignored, so no hole is counted twice.
    if (at == seqs_.end() || renderers_[i] != &r) {
        return;
    }
    renderers_[i] = nullptr;
    // Compacts once at least 32 holes make up half the list: 64 slots wait for 32 holes, 100 slots
    // for 50. This spares a shift of the list on each removal.
    if (++holes_ >= 32 && holes_ * 2 >= renderers_.size()) {
        compact();
    }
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
