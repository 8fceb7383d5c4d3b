// The fixture's library above lower/.
#pragma once

int upperValue();
