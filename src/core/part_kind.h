// The two part enums. `PartKind` is the kind of a block of a vehicle: its core, or one of the
// four kinds of part. `PartSide` names one side of a square block and indexes every block's
// direction table: up (0, 1), down (0, -1), right (1, 0), left (-1, 0), in the block's own
// frame.
#pragma once

enum class PartKind { none = 0, core = 1, box = 2, jet = 3, gun = 4, armor = 5 };
enum class PartSide { up = 0, down = 1, right = 2, left = 3 };
