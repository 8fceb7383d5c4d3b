/*
 * Defines implementedValue() as 1, the value lowerValue() is computed from.
 */
#include "lower/lower.h"

int implementedValue() {
    return 1;
}
