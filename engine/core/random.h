// The program's one pseudo-random generator: a 32-bit linear congruential
// state shared by every draw (effects, track objects, cache names, network,
// and the game module through the engine call interface). Seeded once at
// start-up from the millisecond clock; its arithmetic is fixed so that a seed
// gives the same sequence on every instance.
#pragma once

// Sets the generator state to seed (1 until this is called).
void MthRandomSeed(int seed);
// Steps the generator: the next value in 0..2,147,483,646.
int MthRandomNext();
// MthRandomNext / 2147483647: a double in [0, 1), never 1.
double MthRandomUnit();
// MthRandomNext * 2^-31: a double in [0, 1).
double MthRandomUnit2();
// A normal deviate with that mean and standard deviation. Draws come in
// pairs: every second call returns the spare of the previous one, scaled by
// its own mean and sigma, without stepping the generator.
double MthRandomGaussian(double mean, double sigma);
