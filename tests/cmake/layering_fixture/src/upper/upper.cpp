/*
 * Adds one to lowerValue(), so 2 + 1 = 3 here.
 */
#include "upper/upper.h"

#include "lower/lower.h"

int upperValue() {
    return lowerValue() + 1;
}
