// A text measurer that needs no font: every code point is a fixed fraction of the font size
// wide. The headless backend and the tests use it; real backends measure their fonts.
#pragma once

#include <string>

#include "platform/render/draw_list.h"

namespace render {

class EstimatedTextMeasurer : public TextMeasurer {
public:
    static constexpr float kAdvance = 0.55f; // of the font size, per code point
    static constexpr float kBoldAdvance = 0.6f;

    float width(const std::string& utf8, float size, bool bold) const override;
};

} // namespace render
