// Includes a header of upper/: allowed only when stray depends on upper.
#include "lower/lower.h"
#include "upper/upper.h"

int strayValue() {
    return upperValue() + lowerValue();
}
