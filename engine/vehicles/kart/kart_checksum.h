// Checksums that let two machines see whether they hold the same kart: sums
// of Fletcher-16 values over a kart's file family, in a kart group and a
// bodywork group.
#pragma once

// Kart group, when kartTotal and definition are given: the definition file;
// the chassis file and its "geom" file; the engine file and its
// "engine/curves" file; the tyres file and the parameter file of every tyre
// it lists; the driver file. Each adds to *kartTotal and to its own sum.
// Bodywork group, when bodyworkTotal and bodywork are given: the bodywork
// file, then each of the three body-part files with its "geom" file. Named
// files lie beside the file naming them; a file that cannot be read adds
// nothing. Null sum pointers are skipped. Always 0.
int KartFilesChecksum(int* kartTotal, int* definitionSum, int* chassisSum, int* engineSum, int* tyresSum,
                      int* driverSum, int* bodyworkTotal, int* bodyworkSum, int* frontBumperSum, int* sidePodsSum,
                      int* rearBumperSum, const char* definition, const char* bodywork, const char* chassis,
                      const char* engine, const char* tyres, const char* driver, const char* frontBumper,
                      const char* sidePods, const char* rearBumper);
