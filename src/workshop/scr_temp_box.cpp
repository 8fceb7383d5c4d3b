/*
 * Forwards the ghost component's rounding to the workshop's shared helper.
 */
#include "workshop/scr_temp_box.h"

#include "workshop/half_even.h"

float ScrTempBox::RoundToNearestHalfSaferUP2(float a) {
    return workshop::roundHalfEven(a);
}
