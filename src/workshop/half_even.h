// The rounding with which the workshop snaps its marker to whole cells: the nearest whole
// number, an exact half going to the even neighbour. The sum or difference with 0.5 is taken
// in single precision, so the largest float below 0.5 rounds up to 1.
#pragma once

namespace workshop {

float roundHalfEven(float a);

} // namespace workshop
