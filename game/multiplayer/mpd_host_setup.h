// The host set-up page's choices that the dedicated server shares: the
// bandwidth presets and the rate each stands for.
#pragma once

// Preset -1 LAN 0, 1 low 64, 2 medium 128, 3 high 192, 4 very high 384; any
// other very low 56. 0.
int MpdBandwidthFromPreset(int preset, int* value);

// The host set-up page's record of an event this program hosts, read by the
// pages that start the hosted server.
struct HostSettings {
    char sessionName[64];
    char location[32];
    int maxClients; // 2..24
    int maxPing;    // ms, 0 for no limit
    int pollsDisabled;
    int passwordFlag;
    char password[32];
    int bandwidth;   // the per-client rate of the chosen preset
    int ratingClass; // 0 none, 1..4 "D" to "A"
};
extern HostSettings gHostSettings;

// Starts the in-program server hosting gSessionSetup with gHostSettings,
// announces it to the master servers, points the join at it and opens the
// "race" layer on "connection". 0; 1 when the server did not start (its port
// is taken), with nothing announced and no layer pushed.
int MpdStartHostedServer();
