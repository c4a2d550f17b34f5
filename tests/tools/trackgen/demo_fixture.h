// The demo circuit as the build generated it, and the description it was
// generated from, loaded once for a test suite.
#pragma once

#include "engine/physics/track_surface.h"
#include "tools/trackgen/description.h"

#include <gtest/gtest.h>

#include <string>

inline const std::string kTrackDir = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/";
inline const std::string kDescription = std::string(MORVALE_SOURCE_DIR) + "/data/tracks/morvalepark/trackgen.txt";

// Reads the description and opens the circuit's surface without layers.
inline void LoadDemo(TgnDescription* desc, TrackSurface* surface)
{
    std::string error;
    ASSERT_EQ(TgnLoadDescription(kDescription.c_str(), desc, &error), 0) << error;
    ASSERT_EQ(SrfOpen(surface, (kTrackDir + "morvalepark.trp").c_str(), nullptr, nullptr, nullptr, nullptr, 0, 0), 0)
        << "run the build first: the demo circuit is generated into " << kTrackDir;
}
