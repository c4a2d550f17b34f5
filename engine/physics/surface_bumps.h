// Fine bumps of the ground: two-dimensional gradient noise summed over the
// four octaves of a surface material. Every machine and every peer must feel
// the same bumps, so the tables come from a fixed generator and seed and the
// arithmetic stays in single precision, step for step.
#pragma once

#include "engine/physics/track_surface.h"

// Builds the permutation and gradient tables (done by the first noise call).
void SrfNoiseInit();

// One octave of gradient noise at the lattice point pair p = {x, z}. A
// coordinate that is not a finite number gives 0.
float SrfNoise2D(const float* p);

// SrfNoise2D at (x, z), building the tables on first use.
float SrfNoiseAt(float x, float z);

// The bump of material at (x, z): the sum over its four octaves of amplitude
// x noise(x / wavelength, z / wavelength). An octave whose wavelength is 0 or
// not a finite number adds nothing.
void SrfNoiseOctaves(float* out, const SurfaceMaterial* material, float x, float z);

// SrfNoiseOctaves at n points (xs[i], zs[i]) of one material, to the bit,
// worked four points at a time.
void SrfNoiseOctavesMany(float* out, const SurfaceMaterial* material, const float* xs, const float* zs, int n);
