// The three head-tracker libraries: found by full path in the program's
// folder (never through the loader's search path), checked for every entry
// before use, polled every update. A tracker that cannot be used is logged
// once at start and its pose stays 0.
#include "engine/input/inp_trackers.h"

#include "engine/core/str.h"
#include "engine/core/maths_inline.h"
#include "engine/input/head_tracker.h"
#include "engine/platform/plat_file.h"
#include "engine/platform/plat_library.h"
#include "engine/platform/plat_log.h"
#include "engine/platform/plat_process.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Loads three optional tracker libraries, polls them into raw byte blocks and decodes those blocks
// into the poses that the getters hand out. A library handle is stored only once its checks have
// passed, and the update and read steps do nothing without it. Update fills a block and Read
// decodes it; they are separate so that polling can continue while a pose is held. TrackIR also
// has to be attached to a window after loading and detached before its library closes. All of it
// shares one static struct.
struct HeadPose {
    float rotation[3];
    float position[3];
};

// Static storage starts as zeros, so before a load no tracker counts as present and each pose is
// 0. Test library, not an entry pointer, before calling into a tracker: a refused load can leave
// entry pointers set while library stays null.
static struct {
    char folder[STR_PATH_SIZE];
    int folderSet;
    struct {
        void* library;
        FtGetDataFn getData;
        uint8_t block[HTR_FREETRACK_BLOCK_SIZE];
        HeadPose pose;
    } ft;
    struct {
        void* library;
        KinectGetDataFn getData;
        KinectDeinitFn deinit;
        uint8_t block[HTR_KINECT_BLOCK_SIZE];
        float angles[3]; // degrees
    } kinect;
    struct {
        void* library;
        NpRegisterWindowHandleFn registerWindow;
        NpUnregisterWindowHandleFn unregisterWindow;
        NpRegisterProgramProfileIdFn registerProfile;
        NpRequestDataFn requestData;
        NpGetDataFn getData;
        NpStopCursorFn stopCursor;
        NpStartDataTransmissionFn start;
        NpStopDataTransmissionFn stop;
        // 1 from attach to detach; it keeps a second attach or detach from calling the library
        // again.
        int attached;
        uint8_t block[HTR_TRACKIR_BLOCK_SIZE];
        HeadPose pose;
    } np;
} sHtr;

// Open reads the folder, so a change affects later loads and leaves libraries already loaded
// alone. The separate flag is needed because a null folder and an empty one both store "".
void HtrSetLibraryFolder(const char* folder)
{
    sHtr.folderSet = folder != nullptr;
    StrCopy(sHtr.folder, sizeof(sHtr.folder), folder ? folder : "");
}

// 1 when found. An int: the results are joined by '&', so that every entry
// is resolved, where '&&' would stop at the first missing one.
template <class F> static int Find(void* library, F& out, const char* name)
{
    // out is written on failure too, as null, so a caller can test either the result or the
    // pointer.
    out = reinterpret_cast<F>(PlatLibSymbol(library, name));
    return out != nullptr ? 1 : 0;
}

// Opens the tracker's library from the program's folder; null (and one log
// line) when it is not there or will not load.
static void* Open(const char* tracker, const char* file)
{
    char folder[STR_PATH_SIZE] = "";
    if (sHtr.folderSet)
        StrCopy(folder, sizeof(folder), sHtr.folder);
    else if (PlatGetProgramFolder(folder, sizeof(folder)) != 0)
        return nullptr;
    // The 32 extra bytes leave room for the separator and the file name.
    char path[STR_PATH_SIZE + 32];
    const size_t n = std::strlen(folder);
    // Adds a separator only where one is missing: "/opt/game" and "/opt/game/" give the same path.
    // n is tested first so that an empty folder is not indexed at -1.
    std::snprintf(path, sizeof(path), "%s%s%s", folder, n && folder[n - 1] != '/' ? "/" : "", file);
    if (!PlatFileExists(path)) {
        PlatLogError("%s: no %s in the program folder, no head tracking from it", tracker, file);
        return nullptr;
    }
    return PlatLibOpen(path);
}

// Takes the handle by reference and nulls it, so the caller is not left with a closed library.
// Callers keep the handle in a local until their checks pass, and can simply return after this.
static void Refuse(void*& library, const char* tracker, const char* why)
{
    PlatLogError("%s: %s, not used", tracker, why);
    PlatLibClose(library);
    library = nullptr;
}

// A tracker is outside code: a reading that is no number would carry into
// the camera.
static float FloatAt(const uint8_t* block, int offset)
{
    float v = 0;
    // Copied bytewise because a byte block guarantees no float alignment and a pointer cast would
    // break the aliasing rules.
    std::memcpy(&v, block + offset, sizeof(v));
    return MthFiniteOrZero(v);
}

// ---- FreeTrack --------------------------------------------------------------

void HtrLoadFreeTrack()
{
    if (sHtr.ft.library)
        return;
    void* library = Open("FreeTrack", HTR_FREETRACK_LIBRARY);
    if (!library)
        return;
    FtGetDllVersionFn version;
    FtReportNameFn reportName;
    FtProviderFn provider;
    // The version and provider entries only have to exist; neither is called.
    if (!(Find(library, sHtr.ft.getData, "FTGetData") & Find(library, version, "FTGetDllVersion") &
          Find(library, reportName, "FTReportName") & Find(library, provider, "FTProvider"))) {
        Refuse(library, "FreeTrack", "an entry is missing");
        return;
    }
    reportName(HTR_FREETRACK_CLIENT_NAME);
    sHtr.ft.library = library;
}

void HtrUpdateFreeTrack()
{
    if (sHtr.ft.library)
        sHtr.ft.getData(sHtr.ft.block);
}

void HtrReadFreeTrackPose()
{
    if (!sHtr.ft.library)
        return;
    for (int i = 0; i < 3; i++) {
        // Three rotation floats are followed by three position floats: for i = 2 the rotation is
        // read at offset +8 and the position at +20. Both are taken unscaled.
        sHtr.ft.pose.rotation[i] = FloatAt(sHtr.ft.block, HTR_FREETRACK_POSE_OFFSET + 4 * i);
        sHtr.ft.pose.position[i] = FloatAt(sHtr.ft.block, HTR_FREETRACK_POSE_OFFSET + 12 + 4 * i);
    }
}

void HtrUnloadFreeTrack()
{
    PlatLibClose(sHtr.ft.library);
    sHtr.ft = {};
}

// Returns 0 even with no library, when the pose is simply 0; HtrIsFreeTrackLoaded tells the two
// apart. Both arrays need room for three floats.
int HtrGetFreeTrackPose(float* rotation, float* position)
{
    for (int i = 0; i < 3; i++) {
        rotation[i] = sHtr.ft.pose.rotation[i];
        position[i] = sHtr.ft.pose.position[i];
    }
    return 0;
}

int HtrIsFreeTrackLoaded()
{
    return sHtr.ft.library != nullptr;
}

// ---- Kinect -----------------------------------------------------------------

void HtrLoadKinect()
{
    if (sHtr.kinect.library)
        return;
    void* library = Open("Kinect", HTR_KINECT_LIBRARY);
    if (!library)
        return;
    KinectInitFn init;
    if (!(Find(library, init, "KinectInit") & Find(library, sHtr.kinect.getData, "KinectGetData") &
          Find(library, sHtr.kinect.deinit, "KinectDeinit"))) {
        Refuse(library, "Kinect", "an entry is missing");
        return;
    }
    // Started only after the deinit entry was found as well, so that HtrUnloadKinect can undo it.
    init();
    sHtr.kinect.library = library;
}

void HtrUpdateKinect()
{
    if (sHtr.kinect.library)
        sHtr.kinect.getData(sHtr.kinect.block);
}

void HtrReadKinectPose()
{
    if (!sHtr.kinect.library)
        return;
    for (int i = 0; i < 3; i++)
        sHtr.kinect.angles[i] = FloatAt(sHtr.kinect.block, 4 * i);
}

void HtrUnloadKinect()
{
    // deinit lives in the library and must run before the close; without a library its pointer may
    // be null.
    if (sHtr.kinect.library) {
        sHtr.kinect.deinit();
        PlatLibClose(sHtr.kinect.library);
    }
    sHtr.kinect = {};
}

int HtrGetKinectPose(float* rotation, float* position)
{
    // Angles stay in degrees until here. The first two change sign, so a reading of 90 in
    // angles[0] gives about -1.571. No position is read from this tracker, hence the zeros.
    const float k = MTH_DEG_TO_RAD_F;
    rotation[0] = -sHtr.kinect.angles[0] * k;
    rotation[1] = -sHtr.kinect.angles[1] * k;
    rotation[2] = sHtr.kinect.angles[2] * k;
    position[0] = position[1] = position[2] = 0;
    return 0;
}

int HtrIsKinectLoaded()
{
    return sHtr.kinect.library != nullptr;
}

// ---- TrackIR ----------------------------------------------------------------

void HtrLoadTrackIR()
{
    if (sHtr.np.library)
        return;
    void* library = Open("TrackIR", HTR_TRACKIR_LIBRARY);
    if (!library)
        return;
    NpGetSignatureFn getSignature;
    NpSignature signature{};
    // The signature is checked before the other entries are looked up. The || keeps a missing
    // entry from being called.
    if (!Find(library, getSignature, "NP_GetSignature") || getSignature(&signature) != 0) {
        Refuse(library, "TrackIR", "no signature");
        return;
    }
    // The texts come from the library and may lack a terminator, which strcmp needs.
    signature.dllSignature[sizeof(signature.dllSignature) - 1] = 0;
    signature.appSignature[sizeof(signature.appSignature) - 1] = 0;
    if (std::strcmp(signature.dllSignature, HTR_TRACKIR_DLL_SIGNATURE) != 0 ||
        std::strcmp(signature.appSignature, HTR_TRACKIR_APP_SIGNATURE) != 0) {
        Refuse(library, "TrackIR", "the signature does not match");
        return;
    }
    auto& np = sHtr.np;
    if (!(Find(library, np.registerWindow, "NP_RegisterWindowHandle") &
          Find(library, np.unregisterWindow, "NP_UnregisterWindowHandle") &
          Find(library, np.registerProfile, "NP_RegisterProgramProfileID") &
          Find(library, np.requestData, "NP_RequestData") & Find(library, np.getData, "NP_GetData") &
          Find(library, np.stopCursor, "NP_StopCursor") & Find(library, np.start, "NP_StartDataTransmission") &
          Find(library, np.stop, "NP_StopDataTransmission"))) {
        Refuse(library, "TrackIR", "an entry is missing");
        // The entries were resolved straight into the shared state, so they are cleared here; they
        // would otherwise point into the library just closed.
        np = {};
        return;
    }
    np.library = library;
}

// Does nothing before the library is loaded and is not retried by the update, so loading must come
// first. Transmission starts last, after the window, data mask and profile are set.
void HtrAttachTrackIR(int window)
{
    auto& np = sHtr.np;
    if (!np.library || np.attached)
        return;
    np.registerWindow(window);
    np.requestData(HTR_TRACKIR_DATA_MASK);
    np.registerProfile(HTR_TRACKIR_PROFILE_ID);
    np.stopCursor();
    np.start();
    np.attached = 1;
}

void HtrDetachTrackIR()
{
    auto& np = sHtr.np;
    if (!np.library || !np.attached)
        return;
    // Undoes the attach in reverse: data stops before the window is withdrawn. The library stays
    // loaded, so another window can be attached.
    np.stop();
    np.unregisterWindow();
    np.attached = 0;
}

void HtrUpdateTrackIR()
{
    if (sHtr.np.library)
        sHtr.np.getData(sHtr.np.block);
}

void HtrReadTrackIRPose()
{
    auto& np = sHtr.np;
    if (!np.library)
        return;
    const float s = HTR_TRACKIR_FULL_SCALE, pi = MTH_PI_F;
    const int o = HTR_TRACKIR_POSE_OFFSET;
    // The block holds roll, pitch, yaw, while the pose is ordered yaw, pitch, roll.
    const float roll = FloatAt(np.block, o), pitch = FloatAt(np.block, o + 4), yaw = FloatAt(np.block, o + 8);
    // A full-scale reading becomes pi: a yaw of s / 2 gives -pi / 2. Positions below are scaled to
    // 1 at full scale, with the first and third axes flipped.
    np.pose.rotation[0] = -(yaw / s) * pi;
    np.pose.rotation[1] = (pitch / s) * pi;
    np.pose.rotation[2] = -(roll / s) * pi;
    np.pose.position[0] = FloatAt(np.block, o + 12) / -s;
    np.pose.position[1] = FloatAt(np.block, o + 16) / s;
    np.pose.position[2] = FloatAt(np.block, o + 20) / -s;
}

void HtrUnloadTrackIR()
{
    // Must precede the close, because stopping and unregistering are calls into the library.
    HtrDetachTrackIR();
    PlatLibClose(sHtr.np.library);
    sHtr.np = {};
}

int HtrGetTrackIRPose(float* rotation, float* position)
{
    for (int i = 0; i < 3; i++) {
        rotation[i] = sHtr.np.pose.rotation[i];
        position[i] = sHtr.np.pose.position[i];
    }
    return 0;
}

int HtrIsTrackIRLoaded()
{
    return sHtr.np.library != nullptr;
}

void HtrResetPoses()
{
    sHtr.ft.pose = HeadPose{};
    std::memset(sHtr.kinect.angles, 0, sizeof(sHtr.kinect.angles));
}
