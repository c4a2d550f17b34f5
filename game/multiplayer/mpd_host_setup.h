// The host set-up page's choices that the dedicated server shares: the
// bandwidth presets and the rate each stands for.
#pragma once

// Preset -1 LAN 0, 1 low 64, 2 medium 128, 3 high 192, 4 very high 384; any
// other very low 56. 0.
int MpdBandwidthFromPreset(int preset, int* value);
