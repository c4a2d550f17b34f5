// Head-tracker libraries for the input tests, one build per variant: the
// three trackers as they should be, and one fault of each. The test feeds
// the data block through TestSetBlock and reads the calls the program made
// through TestCalls.
#include "engine/input/head_tracker.h"

#include <cstdio>
#include <cstring>
#include <string>

// Plays a tracker library whose data and call log the test controls. Each data getter goes through
// Fill, so a poll returns whatever TestSetBlock stored last, whichever variant is built. Lifecycle
// calls are joined in sCalls with single spaces, while polls are only counted. Nothing here clears
// the log or the counter, so both keep growing while the library stays loaded.
static uint8_t sBlock[64];
static std::string sCalls;
static int sPolls;

static void Call(const char* what)
{
    sCalls += sCalls.empty() ? "" : " ";
    sCalls += what;
}

static int Fill(void* block)
{
    sPolls++;
    // Copies all 64 bytes whatever the tracker, so the caller's block needs room for that many.
    std::memcpy(block, sBlock, sizeof(sBlock));
    return 0;
}

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT void TestSetBlock(const void* block, int size)
{
    std::memset(sBlock, 0, sizeof(sBlock));
    // A 16-byte block leaves the other 48 bytes zero; a 100-byte one is cut to 64.
    std::memcpy(sBlock, block, static_cast<size_t>(size) < sizeof(sBlock) ? static_cast<size_t>(size) : sizeof(sBlock));
}

EXPORT const char* TestCalls()
{
    // The pointer is good only until the next logged call, which may move the string.
    return sCalls.c_str();
}

EXPORT int TestPolls()
{
    return sPolls;
}

#if defined(HTR_FAKE_FREETRACK) || defined(HTR_FAKE_FREETRACK_MISSING)
EXPORT int FTGetData(void* block)
{
    return Fill(block);
}
EXPORT const char* FTGetDllVersion()
{
    return "1";
}
EXPORT void FTReportName(const char* name)
{
    Call(name);
}
#if !defined(HTR_FAKE_FREETRACK_MISSING)
EXPORT const char* FTProvider()
{
    return "fake";
}
#endif
#endif

#if defined(HTR_FAKE_KINECT) || defined(HTR_FAKE_KINECT_MISSING)
EXPORT int KinectInit()
{
    Call("init");
    return 0;
}
EXPORT int KinectGetData(void* block)
{
    return Fill(block);
}
#if !defined(HTR_FAKE_KINECT_MISSING)
EXPORT int KinectDeinit()
{
    Call("deinit");
    return 0;
}
#endif
#endif

#if defined(HTR_FAKE_TRACKIR) || defined(HTR_FAKE_TRACKIR_BADSIG)
EXPORT int NP_GetSignature(NpSignature* s)
{
    std::snprintf(s->dllSignature, sizeof(s->dllSignature), "%s", HTR_TRACKIR_DLL_SIGNATURE);
#if defined(HTR_FAKE_TRACKIR_BADSIG)
    // Only this half is wrong; the library signature still matches, so a check of that one alone
    // would pass.
    std::snprintf(s->appSignature, sizeof(s->appSignature), "someone else");
#else
    std::snprintf(s->appSignature, sizeof(s->appSignature), "%s", HTR_TRACKIR_APP_SIGNATURE);
#endif
    return 0;
}
EXPORT int NP_RegisterWindowHandle(int window)
{
    // Logs the argument as well, so window 5 reads "register 5".
    Call(("register " + std::to_string(window)).c_str());
    return 0;
}
EXPORT int NP_UnregisterWindowHandle()
{
    Call("unregister");
    return 0;
}
EXPORT int NP_RegisterProgramProfileID(unsigned short id)
{
    Call(("profile " + std::to_string(id)).c_str());
    return 0;
}
EXPORT int NP_RequestData(unsigned short mask)
{
    Call(("request " + std::to_string(mask)).c_str());
    return 0;
}
EXPORT int NP_GetData(void* block)
{
    return Fill(block);
}
EXPORT int NP_StopCursor()
{
    Call("stopcursor");
    return 0;
}
EXPORT int NP_StartDataTransmission()
{
    Call("start");
    return 0;
}
EXPORT int NP_StopDataTransmission()
{
    Call("stop");
    return 0;
}
#endif
