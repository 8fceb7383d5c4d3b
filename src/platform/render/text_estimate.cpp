#include "platform/render/text_estimate.h"

namespace render {

float EstimatedTextMeasurer::width(const std::string& utf8, float size, bool bold) const {
    int points = 0;
    for (const char ch : utf8) {
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) {
            ++points; // every byte that does not continue a sequence starts a code point
        }
    }
    return static_cast<float>(points) * size * (bold ? kBoldAdvance : kAdvance);
}

} // namespace render
