// The recording's skid marks put back on the track, not built yet.
#pragma once

int RplRestoreSkidMarks();
