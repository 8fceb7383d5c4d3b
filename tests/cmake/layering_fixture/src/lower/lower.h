// The fixture's lowest library: it declares a value that impl/ defines at link time.
#pragma once

int lowerValue();
int implementedValue();
