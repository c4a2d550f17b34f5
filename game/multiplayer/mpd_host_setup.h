// Hosting from the menus: the "hostsetup" page where the player names the
// session and picks its limits (remembered in the profile, the password
// never), the record it hands to the pages that start the hosted server,
// and the bandwidth presets the dedicated server shares.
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

// The "hostsetup" screen: opens and shows idd_host_setup; the update does
// nothing; the leave closes it (its closing stores the choices). 0.
int MpdOpenHostSetup(int arg);
int MpdUpdateHostSetup();
int MpdCloseHostSetup();
// The page's dialog handler: 1 when the message was handled.
int MpdHostSetupProc(int dialog, int message, int arg, const char* item);
