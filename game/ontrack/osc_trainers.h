// Trainer ghosts on the testing screen: recorded laps replayed as
// translucent bikes beside the rider, faded where they would block his view
// ahead and hidden where they would sit on him.
#pragma once

#include <cstdint>

#include "engine/core/maths.h"
#include "game/trainer/trr_laps.h"

// The opacity of a ghost at ghost (world) for a rider at pose (his chassis
// pose): 0 hidden, else 0.2..1.
float OscGhostOpacity(const Mat4* pose, const Vec3* ghost);
// Draws ghost from a trainer sample read at the playback time, faded
// against the local rider, or hides it.
void OscDrawTrainers(TrainerSlot* ghost, const uint8_t* sample);
// The frame's ghosts: each follows the local rider's running timed lap and
// is hidden once the lap time has passed it. Nothing when trainers are not
// started.
void OscUpdateTrainers();
// Hides every ghost; nothing when trainers are not started.
void OscHideTrainers();
