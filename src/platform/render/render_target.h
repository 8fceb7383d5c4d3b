// An off-screen picture a camera draws into (the minimap) and a raw image shows. The object is
// only a description (size, id, whether the backend holds storage for it); the pixels live in
// the backend, keyed by id(). Shared by the camera that fills it and the widgets that show it.
#pragma once

namespace render {

class RenderTarget {
public:
    RenderTarget(int width, int height, int depthBits);
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int depthBits() const { return depthBits_; }
    // Unique in the process and above 0; passes and target pictures of the draw list use it.
    int id() const { return id_; }

    // Drops the backend storage; it is made again (empty) when a camera next draws into it.
    void release() { created_ = false; }
    bool created() const { return created_; }
    // Called by the draw list builder when it emits a pass into this target.
    void markCreated() { created_ = true; }

private:
    int width_, height_, depthBits_;
    int id_;
    bool created_ = false;
};

} // namespace render
