// The makers of every sprite, one function a picture, grouped by what they draw. Internal
// to the art library: the game finds sprites by name (sprites.h).
#pragma once

#include "content/art/sprite_brushes.h"

namespace art {

// The vehicles: blocks, armour, jets, guns and turrets, and their shots.
Image makeCore();
Image makeBoxLight();
Image makeBoxHeavy();
Image makeArmor(int level);
Image makeJet(int kind);
Image makeGunBase();
Image makeTurretLight();
Image makeTurretHeavy();
Image makeTurretSpread();
Image makeTurretRapid();
Image makeShotLight();
Image makeShotHeavy();
Image makeShotSpin();
Image makeShotRapid();

// The arena: pickups, holes, debris and effects, the floor and its edge.
Image makePickupCrate();
Image makePickupGem();
Image makePickupOrb();
Image makeHole();
Image makeDebris();
Image makeSpark();
Image makeBurst();
Image makeFloor();
Image makeEdge();

// The screens: buttons, panels, arrows, the workshop grid and marker, icons.
Image makeButton(bool pressed, Color colour = kButton, int w = kCell, int h = kCell);
Image makePanel();
Image makeRound();
Image makeArrowRight();
Image makeCraftCell();
Image makeCraftCursor();
Image makeSpeaker(bool sounding);
Image makeStar();
Image makeWhite();

} // namespace art
