// Random draws of the game module. They come from the engine's one
// generator through the call interface, so the game keeps no generator
// state of its own and every draw advances the program-wide sequence.
#pragma once

// A float in [0, 1]: the engine's unit draw narrowed to float, which turns
// the very largest draws into exactly 1.0.
float GamRandomFloat();
// (GamRandomFloat() - 0.5) * 2 in single precision: [-1, 1].
float GamRandomFloatSigned();
// The engine's next raw value, 0 .. 2,147,483,646.
int GamRandomInt();
