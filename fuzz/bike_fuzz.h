// The bike-file harnesses: a zero-filled bike record, and the demo bike's
// files copied into the working folder so a fuzzed file finds the files it
// names beside it.
#pragma once

#include "engine/bike/local_bike.h"
#include "fuzz/fuzz_util.h"

#include <cstdlib>
#include <cstring>
#include <string>

// Copies a file of the demo content (path under data/) into the working folder.
inline void FuzzCopyDemoFile(const char* from, const char* to)
{
    FuzzCopySource(std::string("data/") + from, to);
}

// Makes the working folder with bike/ (data, geometry, engine curves),
// tyres/ (list and tyre files) and rider/ (rider and parameter file).
inline void FuzzDemoBikeFolder()
{
    FuzzWorkFolder();
    FuzzCopyDemoFile("bikes/demo1000/demo1000.cfg", "bike/demo1000.cfg");
    FuzzCopyDemoFile("bikes/demo1000/geometry.cfg", "bike/geometry.cfg");
    FuzzCopyDemoFile("bikes/demo1000/engine_full.cfg", "bike/engine_full.cfg");
    FuzzCopyDemoFile("bikes/demo1000/engine_rain.cfg", "bike/engine_rain.cfg");
    FuzzCopyDemoFile("tyres/demo_slicks/demo_slicks.cfg", "tyres/demo_slicks.cfg");
    FuzzCopyDemoFile("tyres/demo_slicks/front.cfg", "tyres/front.cfg");
    FuzzCopyDemoFile("tyres/demo_slicks/rear.cfg", "tyres/rear.cfg");
    FuzzCopyDemoFile("rider/racer.cfg", "rider/racer.cfg");
    FuzzCopyDemoFile("rider/params/racer.cfg", "rider/params/racer.cfg");
}

// A zero-filled bike for one input, the same record every time: the record
// is large, and allocating and freeing it per input cost more than reading
// small files.
inline LocalBike* FuzzBikeForInput()
{
    static LocalBike* bike = static_cast<LocalBike*>(std::calloc(1, sizeof(LocalBike)));
    std::memset(static_cast<void*>(bike), 0, sizeof(LocalBike));
    return bike;
}
