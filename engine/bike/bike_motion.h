// Motion histories of a local bike: five slots, each a ring of per-step
// samples of one motion quantity whose mean the rider model and the read-back
// use. The game module sets them up once per bike; placement fills them and
// the step samples them.
#pragma once

// Sets up slot 0..4 of bike id for kind (0 travel direction, 1 ground normal,
// 2 chassis linear velocity, 3 g-force vector; other kinds are marked active
// without a ring) over length milliseconds of 2 ms steps: at most 500
// entries, sampled every period steps. 0; 1 for an unknown id, a slot outside
// 0..4 or already active, a length below 2, or a ring that cannot be had
// (the slot then stays inactive).
int BikeSetRiderAnimation(int id, int slot, int kind, int length);
