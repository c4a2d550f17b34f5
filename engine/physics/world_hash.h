// A fingerprint of a world's state: every body's position, orientation and
// velocities and the contact summaries, hashed byte for byte in a stable order.
// Determinism tests compare it across runs, worlds and builds; replays and the
// network rely on the same state coming out of the same inputs.
#pragma once

#include <cstdint>

struct PhysWorld;

// 64-bit FNV-1a of the world's bodies (in the dynamics library's list order)
// and contact summaries. Addresses never enter it, only what they point at.
uint64_t PhyWorldHash(const PhysWorld* world);

// The hash of world index 1..3 into out (0 first); 1 for another index.
int PhyWorldHashGet(int worldIndex, uint64_t* out);
