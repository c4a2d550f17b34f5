// The client's calls into trainer laps, a library above this one: it binds
// its entries at start, and until then (or in programs without it) every
// call does nothing.
#pragma once

struct CliTrainerEntries {
    int (*start)();
    int (*recordFrame)();
    int (*takeLap)(float lapTime);
    int (*save)();
    int (*stop)();
};

void CliBindTrainers(const CliTrainerEntries& entries);

int CliTrainerStart();
int CliTrainerRecordFrame();
// The local rider's finished lap, in seconds.
int CliTrainerTakeLap(float lapTime);
int CliTrainerSave();
int CliTrainerStop();
