// All a head-tracker library needs: the names it is looked for under (in the
// program's folder only), the entries it exports unmangled (extern "C") and
// the data blocks it fills, for FreeTrack, the Kinect wrapper and TrackIR.
// The program reads FreeTrack's block at bytes 12..35, the Kinect block's
// first 12 bytes and TrackIR's bytes 0..31; each block is larger, so a
// library writing a little more than we read overruns nothing.
#pragma once

#include <cstdint>

constexpr const char* HTR_FREETRACK_LIBRARY = "FreeTrackClient64.so";
constexpr const char* HTR_KINECT_LIBRARY = "kinect.so";
constexpr const char* HTR_TRACKIR_LIBRARY = "NPClient64.so";

constexpr int HTR_FREETRACK_BLOCK_SIZE = 256;
constexpr int HTR_KINECT_BLOCK_SIZE = 64;
constexpr int HTR_TRACKIR_BLOCK_SIZE = 64;

// FreeTrack's block: rotation[3] then position[3] as floats at byte 12.
constexpr int HTR_FREETRACK_POSE_OFFSET = 12;
// TrackIR's block: roll, pitch, yaw, x, y, z as floats at byte 8, full scale
// 16383.
constexpr int HTR_TRACKIR_POSE_OFFSET = 8;
constexpr float HTR_TRACKIR_FULL_SCALE = 16383.0f;

// The TrackIR library proves itself with the two texts it puts into this
// record; they must equal ours. The program registers under our profile id
// and asks for the data of mask 119.
struct NpSignature {
    char dllSignature[200];
    char appSignature[200];
};
constexpr const char* HTR_TRACKIR_DLL_SIGNATURE = "Morvale head-tracker client interface 1";
constexpr const char* HTR_TRACKIR_APP_SIGNATURE = "Morvale road racing, head pose reader";
constexpr unsigned short HTR_TRACKIR_PROFILE_ID = 7301;
constexpr unsigned short HTR_TRACKIR_DATA_MASK = 119;

// The text FreeTrack is told the program's name with.
constexpr const char* HTR_FREETRACK_CLIENT_NAME = "inputlib";

extern "C" {
// FreeTrack: "FTGetData", "FTGetDllVersion", "FTReportName", "FTProvider".
typedef int (*FtGetDataFn)(void* block);
typedef const char* (*FtGetDllVersionFn)();
typedef void (*FtReportNameFn)(const char* name);
typedef const char* (*FtProviderFn)();
// Kinect: "KinectInit", "KinectGetData" (three angles in degrees), "KinectDeinit".
typedef int (*KinectInitFn)();
typedef int (*KinectGetDataFn)(void* block);
typedef int (*KinectDeinitFn)();
// TrackIR: "NP_GetSignature" (0 = success) and the eight calls below.
typedef int (*NpGetSignatureFn)(NpSignature* signature);
typedef int (*NpRegisterWindowHandleFn)(int window);
typedef int (*NpUnregisterWindowHandleFn)();
typedef int (*NpRegisterProgramProfileIdFn)(unsigned short id);
typedef int (*NpRequestDataFn)(unsigned short mask);
typedef int (*NpGetDataFn)(void* block);
typedef int (*NpStopCursorFn)();
typedef int (*NpStartDataTransmissionFn)();
typedef int (*NpStopDataTransmissionFn)();
}
