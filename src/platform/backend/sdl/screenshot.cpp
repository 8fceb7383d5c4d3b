/*
 * Turns a block of RGBA pixels into a PNG file and into a few figures that fit on one line. The
 * picture is encoded completely in memory before the file is opened, so an encoding failure leaves
 * the disk untouched. The file writer reports a problem as text, which writePng logs with the path
 * before it returns false. The summary is computed from the pixels alone and needs no file.
 */
#include "platform/backend/sdl/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include "platform/engine/log.h"

namespace sdlbackend {

namespace {

// Callback for stb's writer. The context is the vector that writePng passes in, and data is added
// at its end, so one call or several give the same result.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// Writes all of `bytes` to `path`, or says why not. A short write, a full disk or a failed
// close is a failure: the file is not whole.
std::string writeWhole(const std::string& path, const std::vector<unsigned char>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return std::strerror(errno);
    }
    std::string problem;
    std::size_t done = 0;
    // write() may take fewer bytes than offered, so `done` advances by what was taken: if 4096 of
    // 10000 go out, the next call offers the remaining 5904. An interrupted call is repeated.
    while (done < bytes.size() && problem.empty()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            problem = n < 0 ? std::strerror(errno) : "nothing more could be written";
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    // The file type has to be asked while the descriptor is open. Only a regular file is removed
    // after a failure; a device or pipe given as the path stays.
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (::close(fd) != 0 && problem.empty()) {
        problem = std::strerror(errno);
    }
    if (!problem.empty() && regular) {
        ::unlink(path.c_str()); // a cut-short picture is no picture
    }
    return problem;
}

} // namespace

bool writePng(const std::string& path, const Pixels& pixels) {
    const std::size_t need =
        static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) * 4;
    // The sign tests come first, so `need` counts only when both sizes are positive. A buffer
    // larger than needed is accepted.
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.rgba.size() < need) {
        engine::logError("screenshot: no pixels to write to " + path);
        return false;
    }
    std::vector<unsigned char> png;
    if (!stbi_write_png_to_func(appendBytes, &png, pixels.width, pixels.height, 4,
                                pixels.rgba.data(), pixels.width * 4)) {
        engine::logError("screenshot: cannot encode the picture for " + path);
        return false;
    }
    if (const std::string problem = writeWhole(path, png); !problem.empty()) {
        engine::logError("screenshot: cannot write " + path + " (" + problem + ")");
        return false;
    }
    return true;
}

PixelSummary summarize(const Pixels& pixels) {
    PixelSummary s;
    s.width = pixels.width;
    s.height = pixels.height;
    const std::size_t n = pixels.rgba.size() / 4;
    if (n == 0) {
        return s;
    }
    std::unordered_map<std::uint32_t, std::size_t> counts;
    std::size_t most = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The four bytes become one integer key. Its value depends on byte order, but equal pixels
        // still give equal keys, which is all the counting needs.
        std::uint32_t c;
        std::memcpy(&c, &pixels.rgba[i * 4], 4);
        most = std::max(most, ++counts[c]);
    }
    // Three black pixels and one red give 2 colours and a share of 3 / 4 = 0.75.
    s.distinctColours = static_cast<int>(counts.size());
    s.dominantShare = static_cast<double>(most) / static_cast<double>(n);
    return s;
}

std::string describe(const std::string& path, const PixelSummary& s) {
    char tail[96];
    std::snprintf(tail, sizeof tail, " %dx%d colours=%d dominant=%.3f", s.width, s.height,
                  s.distinctColours, s.dominantShare);
    return "screenshot: " + path + tail;
}

} // namespace sdlbackend
