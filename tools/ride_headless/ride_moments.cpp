// Writes the pilot's chosen moments for the pose tests.
#include "tools/ride_headless/ride_moments.h"

#include <cstdio>

int RideMoments::Write(const std::string& path) const
{
    // The order must match the enum in the header, since k indexes kNames, taken and at alike.
    static const char* const kNames[kCount] = {"setting off",     "front past 10 rad/s", "foot lifting past 0.75",
                                               "fore-aft past 1", "braking begins",      "hardest braking",
                                               "deepest lean",    "most grass",          "lap's end"};
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 1;
    int status = 0;
    for (int k = 0; k < kCount; k++) {
        char name[32] = {};
        std::snprintf(name, sizeof name, "%s", kNames[k]);
        // A missed moment only sets the status; its entry is still written, so moment k stays at
        // byte k * (32 + sizeof at[k]).
        if (!taken[k]) {
            std::fprintf(stderr, "ride_headless: the ride never reached '%s'\n", kNames[k]);
            status = 1;
        }
        if (std::fwrite(name, sizeof name, 1, f) != 1 || std::fwrite(&at[k], sizeof at[k], 1, f) != 1)
            status = 1;
    }
    // Buffered bytes may reach the disk only here, so a failed close counts as a failed write.
    if (std::fclose(f) != 0)
        status = 1;
    return status;
}
