// Scene effects that the network adapters advance with each network tick,
// by the names the scene gives them. Until the scene is built, their bodies
// in seam_fx.cpp do nothing; the scene replaces them and takes these
// declarations into its own headers.
#pragma once

// Advances every particle system by ms.
void FxPartUpdateAll(int ms);
// Advances every enabled rain surface by ms.
void RainUpdateAll(int ms);
