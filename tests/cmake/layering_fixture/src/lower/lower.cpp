/*
 * Gives 1 + 1 = 2 once implementedValue() is linked in.
 */
#include "lower/lower.h"

int lowerValue() {
    return implementedValue() + 1;
}
