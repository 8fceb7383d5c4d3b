/*
 * Stores each command in the array of its kind and notes kind and index in the pass's order, which
 * keeps one painter's order across the separate arrays.
 */
#include "platform/render/draw_list.h"

namespace render {

namespace {
template <class T> void push(Pass& p, std::vector<T>& v, DrawCmd::Kind k, T c) {
    // Goes before the push_back, while size() is still the index the new command will get.
    p.order.push_back({k, static_cast<int>(v.size())});
    v.push_back(std::move(c));
}
} // namespace

void Pass::add(SpriteCmd c) {
    push(*this, sprites, DrawCmd::Kind::Sprite, std::move(c));
}
void Pass::add(RectCmd c) {
    push(*this, rects, DrawCmd::Kind::Rect, std::move(c));
}
void Pass::add(TextCmd c) {
    push(*this, texts, DrawCmd::Kind::Text, std::move(c));
}
void Pass::add(LineCmd c) {
    push(*this, lines, DrawCmd::Kind::Line, std::move(c));
}
void Pass::add(TargetImageCmd c) {
    push(*this, targetImages, DrawCmd::Kind::TargetImage, std::move(c));
}
void Pass::add(ClipCmd c) {
    push(*this, clips, DrawCmd::Kind::Clip, std::move(c));
}

} // namespace render
