// The one table of the engine's services as the game module calls them:
// every EngineOpcode value, its enumerator, the kinds of its argument slots,
// whether the game module has a stub for it and the engine handler that
// serves it. The enumeration, the game-side stubs and the dispatcher's switch
// are all expanded from this list, so each number lives here and nowhere
// else.
//
// Columns of X(value, NAME, Name, stub, kinds, handler):
//   value   the opcode, 0..933; the 18 values missing from the list have no
//           service and never will.
//   NAME    the enumerator behind "EC_".
//   Name    the stub's name behind "Eng"; also the service's own name unless
//           the handler column says otherwise.
//   stub    STUB when the game module has a stub, NOSTUB when the engine
//           serves the value only to callers that pass its slots themselves.
//   kinds   one token per argument slot, in the game side's order; the
//           tokens and the type each stands for are listed in
//           interface/engine_call.h (i an int, f a float, s a text in, t a
//           text out, pi an int out, P(BikeSetup) a record to fill ...):
//           the stub takes that type and the handler must take exactly it;
//           () for no slot.
//   handler the engine function the dispatcher calls with the slots in
//           order, or NO_SERVICE while its subsystem is not built: such a
//           value returns 0 without reading any slot. A service joins by
//           naming its handler here; where the engine must add an argument,
//           reorder the slots or do more than forward, the handler is one of
//           the case functions of engine/runtime/engine_call_cases.h.
#pragma once

#include <cstdint>

#include "engine/core/maths.h"
#include "interface/bike_records.h"
#include "interface/file_records.h"
#include "interface/input_records.h"
#include "interface/net_records.h"
#include "interface/world_records.h"

// Records of the engine whose layout the game module does not use yet: a
// game-side caller can only hand on a pointer it was given. One that the game
// module comes to fill or read moves into interface/ first.
struct CameraView;
// Opcode 226 is the one row that names this record, as C(FlarePoint), so its handler must take a
// const FlarePoint*. The slots are (i,C(FlarePoint)): no int says how many points the pointer
// leads to, unlike opcode 188, where an int follows the particles. The row is NOSTUB and the stub
// macros drop the kinds of such rows, so no stub needs this name. It is needed where the table's
// kinds are turned into types to match the handler.
struct FlarePoint;
// An incomplete type is enough for the stub of opcode 368: its parameter is const ParticleParams*
// a2, and EC_PASS_POINTER only casts that pointer to void*, which C++ allows without knowing the
// members. The pointer type still does its work, because passing some other record there does not
// compile. Opcode 376 takes the same record as its first slot and an int* as its second, the
// reverse of 368, where the int* comes first. A caller that passes 376's slots itself has to keep
// that order.
struct ParticleParams;
// Two stubs use this record in opposite directions: opcode 375 fills it as P(SpriteParticle) and
// opcode 188 reads it as C(SpriteParticle). A pointer used for 375 can go to 188 without a cast,
// since T* converts to const T*. With this declaration alone a caller can do little else: sizeof,
// an array of the type, or stepping the pointer to the next element needs the complete type. A
// change to the layout reaches both services, so writer and reader have to change together.
struct SpriteParticle;
// The table is only a macro, so the name TrailPoint is looked up where ENGINE_OPCODES is expanded,
// not where it is defined. Since engine_call.h expands the stub declarations directly, this line
// must stand before that point, or const TrailPoint* in the stubs of opcodes 196 and 197 would not
// compile. Those two rows have the same slots, (i,i,C(TrailPoint)), so the compiler cannot notice
// when one stub is called in place of the other or when the two ints are swapped.
struct TrailPoint;
// This is a separate type from TrackLineSummary, which opcodes 358 and 359 fill, so the two cannot
// be mixed up where the kinds are checked. It is named by opcode 361 alone, with slots
// (i,i,P(TrackLineSegmentInfo)); P makes it a record the service fills, so the pointer must lead
// to writable storage of the full record. Both 361 and its neighbour 360 are NOSTUB: a caller uses
// the enumerators and passes the slots itself.
struct TrackLineSegmentInfo;
// Opcodes 358 and 359 both fill this record as their last slot, after an int* that is also an
// output. What comes before differs: 358 has (i,f,f,pi,...) and its stub turns both floats into
// doubles, while 359 has (i,i,pi,...) and passes ints only. A new member therefore affects two
// handlers, and a caller that keeps one record for both calls finds in it whatever the later call
// wrote.
struct TrackLineSummary;
// Opcode 363 has the slots (i,pi,P(OccluderInfo)): an int* and a record pointer go to the service,
// but no slot tells it how much room the caller has behind either. Opcode 409 differs here, as two
// more ints follow its record and int pointers. Whoever calls the stub must therefore know from
// the service itself how many records it may write, and needs the complete type to reserve them,
// because this declaration gives no size.
struct OccluderInfo;
// Opcode 639 fills this record, with slots (i,P(BikeLogSample),i). The logger rows 638 to 641 are
// NOSTUB, although other bike rows such as 559 and 586 have stubs, so no EngBikeLoggerGet exists.
// A caller hands EC_BIKE_LOGGER_GET and the three slots to gEngineCall directly. A variable
// argument list has no parameter types to check against, so the order int, pointer, int and the
// right record type are the caller's own responsibility.
struct BikeLogSample;
// The kind shows which way the data goes. Opcodes 477, 481, 517, 526 and 542 name it as
// P(KartSetup) and fill it; 478, 479, 480, 482, 518 and 525 name it as C(KartSetup) and only read
// it. Its position is not the same everywhere: 477 has it as the second slot, but 542 has two ints
// before it, so it is the third. One layout serves live karts, remote karts and the standalone
// rows, so a change to it has to suit eleven handlers.
struct KartSetup;
// The full definition is in interface/car_records.h, which this header does not include. C++ lets
// a struct be declared any number of times beside its one definition, so a source file may include
// both headers in either order. Opcode 419 reads the record, which is three ints or 12 bytes.
// Opcode 420 does not use it in return: its slots are (i,pi,pi,pi), three separate int pointers,
// so a request record cannot be passed to it as one pointer.
struct CarPitServiceRequest;
// Ten rows use it: opcodes 401, 423, 427 and 463 fill it, while 400, 424, 425, 426, 428 and 464
// read it. Its definition asserts the size as 93 ints, 500 characters of notes and one more int:
// 372 + 500 + 4 = 876 bytes. The 500 is a multiple of four, so the last int follows at offset 872
// without padding. A notes length that is not a multiple of four would bring in padding and fail
// that assertion.
struct CarSetup;
// Opcode 429 fills this record, 62 fields of four bytes or 248 bytes, and has one more int after
// the pointer. Writing tyre state back does not go through it: opcode 431 has the slots (i,i,cf),
// a plain array of floats. A report that was read therefore cannot be handed to 431 as it stands.
// Passing it would be refused wherever the kinds are checked, since CarTyreStateReport* does not
// convert to const float*.
struct CarTyreStateReport;
// Two rows fill it. Opcode 428 reads a CarSetup in its second slot and writes the ranges to the
// third; opcode 465 has no setup slot, so the ranges are its second. The sizes show why the order
// matters to a caller passing slots itself: the asserted terms add up to 8,408 bytes for the
// ranges against 876 for a setup. The fixed arrays account for most of that, for example 25 set
// names of 100 characters take 2,500 bytes.
struct CarSetupRanges;
// Only opcode 464 takes this record, as a const input between the telemetry it fills and the setup
// it reads: (i,P(CarTelemetry),C(CarPoseState),C(CarSetup)). It holds 16 + 3 * 6 + 3 = 37 floats,
// or 148 bytes. The kart row 518 has the same arrangement with its own types. The bike row with
// the similar name, 610, does not: it takes a setup and two float pointers, and the bike's
// telemetry, pose and setup slots are those of opcode 611.
struct CarPoseState;
// Opcode 468 fills this record and has an int after the pointer; 469 gives an int through a
// pointer, and 470 takes a text. One sample is 6,524 bytes, which is 1,631 fields of four bytes,
// so a buffer for 100 samples needs 652,400 bytes and is better kept off the stack. Such a buffer
// can be declared only where car_records.h is included, because this line does not make the size
// known.
struct CarLogSample;
// Two rows write it: opcode 449 for a car, with an int after the pointer, and opcode 464 for a
// standalone car, with the pose and setup it reads in the slots after it. The terms of the size
// assertion in car_records.h add up to 11,500 bytes. Of these the three suspension records take 3
// * 1,388 = 4,164 and the 15 parts 15 * 244 = 3,660. Both handlers write the same layout, so a
// field added for one moves the later fields for the other as well.
struct CarTelemetry;
// Opcode 483 fills it, with slots (i,P(KartTyreState),i), the same arrangement as the car's opcode
// 429 but with a type of its own. That keeps a car report from being accepted for a kart where the
// kinds are checked. Writing goes another way: opcode 485 takes (i,i,cf), a const float pointer.
// Members added to this record are therefore not carried back by 485 unless its float array is
// extended too.
struct KartTyreState;
// Opcode 482 fills it from a KartSetup passed in the slot before it, and opcode 519 fills it with
// no setup slot at all. In 482 the input is const and the output is not, so reading the kinds from
// left to right gives the direction: handle int, setup in, ranges out. A caller that goes through
// gEngineCall directly has to keep that order, since both pointers travel as plain void* and look
// alike to the engine.
struct KartSetupRanges;
// Opcode 504 fills it for a kart and opcode 518 for a standalone one. Its place is the second slot
// in both, but what follows differs: a single int in 504, and the pose and the setup, both const,
// in 518. The output standing before the inputs in 518 is easy to get wrong, because 482 has its
// output last. CarTelemetry is not interchangeable with it; each has its own declaration and its
// own handlers.
struct KartTelemetry;
// Opcode 546 fills it, in the same form as the car's 468 and the bike's 639: an int, the record
// pointer and another int. The kart's logger rows are 545 to 547, and no row takes a file name as
// 470 and 641 do for the other two vehicles. The value after them, 548, is one of the 18 that the
// table leaves out, so the next enumerator is BIKE_CREATE with 549. Code that loops over opcode
// values must not expect every number to have an enumerator.
struct KartLogSample;
// Opcode 518 reads it as its third slot, where opcode 464 has CarPoseState for a car. Because the
// record is named in the row, the handler must take exactly const KartStaticPoseInput*, and a
// handler declared with a car pose does not match. The definition has to stand at global scope, as
// this declaration does: a struct of the same name inside a namespace would be another type, and
// the pointer types would no longer agree.
struct KartStaticPoseInput;
// Cars and karts share this record. Opcodes 397 and 522 read it as C(RemoteVehicleState) to set a
// remote vehicle's state, and 398 and 523 fill it as P(RemoteVehicleState). The type therefore
// cannot tell a car's state from a kart's; the opcode and the int in the first slot decide that.
// Bikes stand apart: 622 and 623 use RemoteBikeState. A layout change here has to be carried
// through all four handlers and leaves the two bike rows alone.
struct RemoteVehicleState;

// clang-format off
#define ENGINE_OPCODES(X) \
    X(  0, SYS_GET_USER_DIR,                    SysGetUserDir,                 STUB,   (t),              SysGetUserDir) \
    X(  1, SYS_GET_MODS_DIR,                    SysGetModsDir,                 STUB,   (t),              SysGetModsDir) \
    X(  2, SYS_GET_CACHE_DIR,                   SysGetCacheDir,                STUB,   (t),              SysGetCacheDir) \
    X(  3, SYS_GET_SET_VALUE,                   SysGetSetValue,                STUB,   (s,t),            SysGetSetValue) \
    X(  4, SYS_GET_CONNECT_ADDRESS,             SysGetConnectAddress,          STUB,   (t),              SysGetConnectAddress) \
    X(  5, SYS_ADD_TITLE_NOTIFICATION,          SysAddTitleNotification,       STUB,   (),               SysAddTitleNotification) \
    X(  6, SYS_CONSOLE_GET_INPUT,               SysConsoleGetInput,            STUB,   (t),              SysConsoleGetInput) \
    X(  8, SYS_CONSOLE_PRINT,                   SysConsolePrint,               STUB,   (s),              SysConsolePrint) \
    X(  9, SYS_LOG_OPEN,                        SysLogOpen,                    STUB,   (s),              SysLogOpen) \
    X( 11, SYS_LOG_WRITE,                       SysLogWrite,                   STUB,   (s),              SysLogWrite) \
    X( 12, SYS_SETUP_NET_DEBUG,                 SysSetupNetDebug,              STUB,   (i,i,i,s),        SysSetupNetDebug) \
    X( 13, MTH_RANDOM_UNIT,                     MthRandomUnit,                 STUB,   (pf),             EcMthRandomUnit) \
    X( 14, MTH_RANDOM_NEXT,                     MthRandomNext,                 STUB,   (pi),             EcMthRandomNext) \
    X( 15, SYS_SET_OVERLAY_FONT,                SysSetOverlayFont,             STUB,   (s),              SysSetOverlayFont) \
    X( 16, SYS_SET_FPS_OVERLAY,                 SysSetFpsOverlay,              STUB,   (i,i),            SysSetFpsOverlay) \
    X( 17, SYS_SET_VERSION_OVERLAY,             SysSetVersionOverlay,          STUB,   (i,i),            SysSetVersionOverlay) \
    X( 18, SYS_SET_RENDER_STATS,                SysSetRenderStats,             STUB,   (i,i),            SysSetRenderStats) \
    X( 19, SYS_MAKE_DIR,                        SysMakeDir,                    STUB,   (s),              PlatMakeDir) \
    X( 20, SYS_REMOVE_DIR,                      SysRemoveDir,                  STUB,   (s),              PlatRemoveDir) \
    X( 21, SYS_REMOVE_FILE,                     SysRemoveFile,                 STUB,   (s),              PlatRemoveFile) \
    X( 22, SYS_RENAME_FILE,                     SysRenameFile,                 STUB,   (s,s),            PlatRenameFile) \
    X( 23, SYS_FILE_EXISTS,                     SysFileExists,                 STUB,   (s),              PlatFileExists) \
    X( 24, SYS_COPY_FILE,                       SysCopyFile,                   STUB,   (s,s),            SysCopyFile) \
    X( 25, SYS_REQUEST_SCREENSHOT,              SysRequestScreenshot,          STUB,   (s),              SysRequestScreenshot) \
    X( 26, SYS_SCREENSHOT_HIGH_RES,             SysScreenshotHighRes,          STUB,   (s),              SysScreenshotHighRes) \
    X( 27, SYS_CLIPBOARD_SET_TEXT,              SysClipboardSetText,           STUB,   (s),              SysClipboardSetText) \
    X( 28, SYS_GET_TIME,                        SysGetTime,                    STUB,   (pi),             SysGetTime) \
    X( 29, SYS_GET_LOCAL_DATE,                  SysGetLocalDate,               STUB,   (ci,pi,pi,pi),    EcSysGetLocalDate) \
    X( 30, SYS_GET_LOCAL_TIME,                  SysGetLocalTime,               STUB,   (ci,pi,pi,pi),    EcSysGetLocalTime) \
    X( 31, SYS_REQUEST_QUIT,                    SysRequestQuit,                STUB,   (),               SysRequestQuit) \
    X( 32, MOD_GET_ENGINE_STRING,               ModGetEngineString,            STUB,   (t,i,pi),         ModGetEngineString) \
    X( 33, MOD_NOOP,                            ModNoop,                       STUB,   (v,v),            ModNoop) \
    X( 34, INI_READ_STRING,                     IniReadString,                 STUB,   (s,s,s,t,i),      IniReadString) \
    X( 35, INI_READ_INT,                        IniReadInt,                    STUB,   (s,s,s,pi),       IniReadInt) \
    X( 36, INI_READ_FLOAT,                      IniReadFloat,                  STUB,   (s,s,s,pf),       IniReadFloat) \
    X( 37, INI_WRITE_STRING,                    IniWriteString,                STUB,   (s,s,s,s),        IniWriteString) \
    X( 38, INI_WRITE_INT,                       IniWriteInt,                   STUB,   (s,s,s,i),        IniWriteInt) \
    X( 39, INI_WRITE_FLOAT,                     IniWriteFloat,                 STUB,   (s,s,s,f),        IniWriteFloat) \
    X( 40, CFG_OPEN,                            CfgOpen,                       STUB,   (pi,s),           CfgOpen) \
    X( 41, CFG_READ_STRING,                     CfgReadString,                 STUB,   (i,t,s),          EcCfgReadString) \
    X( 42, CFG_READ_INT,                        CfgReadInt,                    STUB,   (i,pi,s),         EcCfgReadInt) \
    X( 43, CFG_READ_FLOAT,                      CfgReadFloat,                  STUB,   (i,pf,s),         EcCfgReadFloat) \
    X( 44, CFG_CLOSE,                           CfgClose,                      STUB,   (i),              CfgClose) \
    X( 45, DOC_OPEN,                            DocOpen,                       STUB,   (pi,s,s),         DocOpen) \
    X( 46, DOC_ADD_PARAGRAPH,                   DocAddParagraph,               STUB,   (i,i,i,s),        EcDocAddParagraph) \
    X( 47, DOC_ADD_BREAK,                       DocAddBreak,                   STUB,   (i),              DocAddBreak) \
    X( 48, DOC_ADD_TABLE,                       DocAddTable,                   STUB,   (pi,i,i,ci,ci,i,i,i), DocAddTable) \
    X( 49, DOC_SET_CELL,                        DocSetCell,                    STUB,   (i,i,i,i,i,s),    DocSetCell) \
    X( 50, DOC_SET_CAPTION,                     DocSetCaption,                 STUB,   (i,i,s,i,i),      DocSetCaption) \
    X( 51, DOC_WRITE_HTML,                      DocWriteHtml,                  STUB,   (i),              DocWriteHtml) \
    X( 52, XML_OPEN,                            XmlOpen,                       STUB,   (s),              XmlOpen) \
    X( 53, XML_BEGIN_ELEMENT,                   XmlBeginElement,               STUB,   (s,s),            XmlBeginElement) \
    X( 54, XML_END_ELEMENT,                     XmlEndElement,                 STUB,   (s),              XmlEndElement) \
    X( 55, XML_WRITE_ELEMENT,                   XmlWriteElement,               STUB,   (s,s,s),          XmlWriteElement) \
    X( 56, XML_CLOSE,                           XmlClose,                      STUB,   (),               XmlClose) \
    X( 57, SYS_SET_DISPLAY_SETTINGS,            SysSetDisplaySettings,         STUB,   (i,i,i,i,i,i,i),  SysSetDisplaySettings) \
    X( 58, GL_SET_ASPECT_MODE,                  GlSetAspectMode,               STUB,   (i),              EcGlSetAspectModeRender) \
    X( 59, SYS_GET_VR_RUNTIME,                  SysGetVrRuntime,               STUB,   (),               SysGetVrRuntime) \
    X( 60, GL_SET_STEREO,                       GlSetStereo,                   STUB,   (i),              GlSetStereo) \
    X( 61, SYS_VR_RESET,                        SysVrReset,                    STUB,   (),               SysVrReset) \
    X( 62, SCN_RENDER_FRAME,                    ScnRenderFrame,                STUB,   (i),              ScnRenderFrame) \
    X( 63, GL_SET_RENDER_OPTIONS,               GlSetRenderOptions,            STUB,   (ci),             GlSetRenderOptions) \
    X( 64, TEX_CACHE_OPEN,                      TexCacheOpen,                  STUB,   (s),              TexCacheOpen) \
    X( 65, GL_SET_BACKGROUND,                   GlSetBackground,               STUB,   (s,f,f,s,f,f,f,cf), GlSetBackground) \
    X( 66, GL_CLEAR_BACKGROUND,                 GlClearBackground,             STUB,   (),               GlClearBackground) \
    X( 67, GL_SET_AMBIENT,                      GlSetAmbient,                  STUB,   (f,f,f),          GlSetAmbient) \
    X( 68, GL_SET_FOG,                          GlSetFog,                      STUB,   (f,f,f,f),        GlSetFog) \
    X( 69, GL_REBUILD_TRACK_MODELS,             GlRebuildTrackModels,          STUB,   (),               GlRebuildTrackModels) \
    X( 70, DSP_GET_MODE,                        DspGetMode,                    STUB,   (pi,pi,pi,pi),    DspGetMode) \
    X( 71, DSP_LIST_RESOLUTIONS,                DspListResolutions,            STUB,   (pi),             DspListResolutions) \
    X( 72, DSP_LIST_MODES,                      DspListModes,                  STUB,   (pi,i),           DspListModes) \
    X( 73, DSP_LIST_DEPTHS,                     DspListDepths,                 STUB,   (i,i,pi,pi),      EcDspListDepths) \
    X( 74, DSP_LIST_REFRESH_RATES,              DspListRefreshRates,           STUB,   (i,i,i,pi,pi),    EcDspListRefreshRates) \
    X( 75, TEX_GET_MAX_ANISOTROPY,              TexGetMaxAnisotropy,           STUB,   (pf),             TexGetMaxAnisotropy) \
    X( 76, GL_SET_HEAD_MATRIX,                  GlSetHeadMatrix,               STUB,   (cf,f),           GlSetHeadMatrix) \
    X( 77, MDL_CREATE_FROM_FILE_SIMPLE,         MdlCreateFromFileSimple,       STUB,   (pi,s,s,i),       MdlCreateFromFileSimple) \
    X( 78, MDL_CREATE_FROM_FILE,                MdlCreateFromFile,             STUB,   (pi,s,s,s,i),     MdlCreateFromFile) \
    X( 79, MDL_CREATE_FROM_NODE_SIMPLE,         MdlCreateFromNodeSimple,       STUB,   (pi,s,s,i,s,i),   MdlCreateFromNodeSimple) \
    X( 80, MDL_CREATE_FROM_NODE,                MdlCreateFromNode,             NOSTUB, (pi,s,s,s,i,s,i), MdlCreateFromNode) \
    X( 81, MDL_CREATE_HELPER,                   MdlCreateHelper,               STUB,   (pi),             MdlCreateHelper) \
    X( 82, MDL_CREATE_SPHERE,                   MdlCreateSphere,               STUB,   (pi,f,i,i),       MdlCreateSphere) \
    X( 83, MDL_CREATE_CYLINDER,                 MdlCreateCylinder,             STUB,   (pi,f,f,i,i,cf),  MdlCreateCylinder) \
    X( 84, MDL_EDIT_PRIMITIVE,                  MdlEditPrimitive,              STUB,   (i,f,f),          MdlEditPrimitive) \
    X( 85, MDL_CREATE_BOX,                      MdlCreateBox,                  STUB,   (pi,f,f,f,i,cf),  MdlCreateBox) \
    X( 86, MDL_SET_MATRIX,                      MdlSetMatrix,                  STUB,   (i,cf),           MdlSetMatrix) \
    X( 87, MDL_SET_POSITION,                    MdlSetPosition,                STUB,   (i,f,f,f),        MdlSetPosition) \
    X( 88, MDL_DELETE,                          MdlDelete,                     STUB,   (i),              MdlDelete) \
    X( 89, MDL_SET_HIDDEN,                      MdlSetHidden,                  STUB,   (i,i),            MdlSetHidden) \
    X( 90, MDL_SET_HIDDEN_IN_VIEW,              MdlSetHiddenInView,            STUB,   (i,i),            MdlSetHiddenInView) \
    X( 91, MDL_SET_ONLY_IN_VIEW,                MdlSetOnlyInView,              STUB,   (i,i),            MdlSetOnlyInView) \
    X( 92, MDL_SET_ALPHA,                       MdlSetAlpha,                   STUB,   (i,f),            EcMdlSetAlpha<MdlSetAlpha>) \
    X( 93, MDL_SET_STATIC,                      MdlSetStatic,                  STUB,   (i),              MdlSetStatic) \
    X( 94, MDL_SET_FRAME_ALL,                   MdlSetFrameAll,                STUB,   (i,i),            MdlSetFrameAll) \
    X( 95, MDL_FIND_MATERIAL,                   MdlFindMaterial,               STUB,   (pi,i,s),         MdlFindMaterial) \
    X( 96, MDL_MAT_SET_TEXTURE,                 MdlMatSetTexture,              STUB,   (i,i,s,i,pi),     MdlTexAddStamp) \
    X( 97, MDL_TEX_RESTORE_RECT,                MdlTexRestoreRect,             STUB,   (i,i,i,i,i),      MdlTexRestoreRect) \
    X( 98, MDL_TEX_STAMP_OVER_BASE,             MdlTexStampOverBase,           STUB,   (i,i,i,i,i,i,i),  MdlTexStampOverBase) \
    X( 99, MDL_TEX_STAMP_OVER_BASE_ALPHA,       MdlTexStampOverBaseAlpha,      NOSTUB, (i,i,i,i,i,i,i),  MdlTexStampOverBaseAlpha) \
    X(100, MDL_TEX_STAMP_COPY,                  MdlTexStampCopy,               STUB,   (i,i,i,i,i,i),    MdlTexStampCopy) \
    X(101, MDL_TEX_STAMP_OVER,                  MdlTexStampOver,               STUB,   (i,i,i,i,i,i,i),  MdlTexStampOver) \
    X(102, MDL_TEX_STAMP_FRAME_OVER_BASE,       MdlTexStampFrameOverBase,      STUB,   (i,i,i,f,i),      MdlTexStampFrameOverBase) \
    X(103, MDL_TEX_STAMP_FRAME_OVER_BASE_ALPHA, MdlTexStampFrameOverBaseAlpha, NOSTUB, (i,i,i,f,i),      MdlTexStampFrameOverBaseAlpha) \
    X(104, MDL_TEX_STAMP_FRAME,                 MdlTexStampFrame,              STUB,   (i,i,i,f),        MdlTexStampFrame) \
    X(105, MDL_TEX_STAMP_FRAME_OVER,            MdlTexStampFrameOver,          STUB,   (i,i,i,f,i),      MdlTexStampFrameOver) \
    X(106, MDL_TEX_FILL,                        MdlTexFill,                    NOSTUB, (i,i,i),          MdlTexFill) \
    X(107, MDL_TEX_COPY_RECT,                   MdlTexCopyRect,                STUB,   (i,i,i,i,i,i),    MdlTexCopyRect) \
    X(108, MDL_MAT_SET_FRAME,                   MdlMatSetFrame,                STUB,   (i,i,i),          MdlMatSetFrame) \
    X(109, MDL_MAT_SET_EMISSION,                MdlMatSetEmission,             STUB,   (i,i,f,f,f),      MdlMatSetEmission) \
    X(110, MDL_MAT_SET_UV_OFFSET,               MdlMatSetUvOffset,             STUB,   (i,i,f,f),        MdlMatSetUvOffset) \
    X(111, MDL_MAT_LAYER_SET_FRAME,             MdlMatLayerSetFrame,           STUB,   (i,i,i,i),        MdlMatLayerSetFrame) \
    X(112, MDL_MAT_SET_COLOUR,                  MdlMatSetColour,               NOSTUB, (i,i,i,f,f,f),    MdlMatSetColour) \
    X(113, MDL_MAT_ALL_SET_FRAME,               MdlMatAllSetFrame,             NOSTUB, (i,i,i),          MdlMatAllSetFrame) \
    X(114, MDL_MAT_ALL_SET_COLOUR,              MdlMatAllSetColour,            NOSTUB, (i,i,f,f,f),      MdlMatAllSetColour) \
    X(115, MDL_SET_MORPH_WEIGHT,                MdlSetMorphWeight,             STUB,   (i,i,f),          MdlSetMorphWeight) \
    X(116, MDL_FIND_NODE,                       MdlFindNode,                   STUB,   (pi,i,s),         MdlFindNode) \
    X(117, MDL_SET_NODE_MATRIX,                 MdlSetNodeMatrix,              STUB,   (i,i,i),          MdlSetNodeHidden) \
    X(118, MDL_SET_NODE_ROTATION,               MdlSetNodeRotation,            STUB,   (i,i,f,f,f),      MdlSetNodeRotation) \
    X(119, MDL_SET_NODE_OFFSET,                 MdlSetNodeOffset,              STUB,   (i,i,f,f,f),      MdlSetNodeOffset) \
    X(120, MDL_GET_NODE_WORLD_MATRIX,           MdlGetNodeWorldMatrix,         STUB,   (i,i,pf),         MdlGetNodeWorldMatrix) \
    X(121, MDL_LOCK_NODE,                       MdlLockNode,                   NOSTUB, (i,i,cf,cf),      MdlLockNode) \
    X(122, MDL_UNLOCK_NODE,                     MdlUnlockNode,                 NOSTUB, (i,i),            MdlUnlockNode) \
    X(123, MDL_SET_NODE_VALUE,                  MdlSetNodeValue,               STUB,   (i,i,i,i),        MdlSetNodeValue) \
    X(124, MDL_SET_NODE_MORPH,                  MdlSetNodeMorph,               NOSTUB, (i,i,i,f),        MdlSetNodeMorph) \
    X(125, MDL_LOAD_INSTANCE_ANIMATIONS,        MdlLoadInstanceAnimations,     STUB,   (i,s),            MdlLoadInstanceAnimations) \
    X(126, MDL_FIND_ANIMATION,                  MdlFindAnimation,              STUB,   (i,pi,s),         MdlFindAnimation) \
    X(127, MDL_ANIM_SET_STATE,                  MdlAnimSetState,               STUB,   (i,i,i),          MdlAnimSetState) \
    X(128, MDL_ANIM_STOP,                       MdlAnimStop,                   STUB,   (i,i),            MdlAnimStop) \
    X(129, MDL_ANIM_SET_POSITION,               MdlAnimSetPosition,            STUB,   (i,i,f),          MdlAnimSetPosition) \
    X(130, MDL_ANIM_SET_VALUE,                  MdlAnimSetValue,               STUB,   (i,i,f),          MdlAnimSetValue) \
    X(131, MDL_ANIM_SET_SLOT,                   MdlAnimSetSlot,                STUB,   (i,i,i),          MdlAnimSetSlot) \
    X(132, MDL_SET_SLOT_WEIGHT,                 MdlSetSlotWeight,              STUB,   (i,i,f),          MdlSetSlotWeight) \
    X(133, MDL_ADD_ATTACHMENT,                  MdlAddAttachment,              STUB,   (i,pi,s,C(Vec3),C(Vec3),s,s), MdlAddAttachment) \
    X(134, MDL_SET_ATTACHMENT,                  MdlSetAttachment,              STUB,   (i,i,i,C(Vec3),C(Vec3),C(Vec3),f), MdlSetAttachment) \
    X(135, MDL_CREATE_ATTACHMENT_CYLINDER,      MdlCreateAttachmentCylinder,   NOSTUB, (i,i),            MdlCreateLimitGizmos) \
    X(136, MDL_SET_NODE_OVERRIDE,               MdlSetNodeOverride,            STUB,   (i,i,f,f,f,f,f,f), MdlSetNodeLimits) \
    X(137, MDL_TRACK_BUILD_LAYOUT,              MdlTrackBuildLayout,           STUB,   (i,i,cf,f,f,i,i,i), MdlTrackBuildLayout) \
    X(138, MDL_TRACK_UPLOAD_LAYER_MAP1,         MdlTrackUploadLayerMap1,       STUB,   (i,C(uint8_t),C(uint8_t)), MdlTrackUploadLayerMap1) \
    X(139, MDL_TRACK_UPLOAD_WET_MAP,            MdlTrackUploadWetMap,          STUB,   (i,C(uint8_t),C(uint8_t)), MdlTrackUploadWetMap) \
    X(140, MDL_TRACK_GENERATE_VEGETATION,       MdlTrackGenerateVegetation,    STUB,   (i,i,cf,f,f,i,i,i,s), MdlTrackGenerateVegetation) \
    X(141, MDL_TRACK_SET_WORLD_DATA,            MdlTrackSetWorldData,          STUB,   (i,C(uint8_t),C(uint8_t)), MdlTrackSetWorldData) \
    X(142, MDL_TRACK_CREATE_OVERLAY,            MdlTrackCreateOverlay,         NOSTUB, (i,i,i,i,i),      MdlTrackCreateOverlay) \
    X(143, MDL_TRACK_UPDATE_OVERLAY,            MdlTrackUpdateOverlay,         NOSTUB, (i,C(uint16_t),C(uint8_t)), MdlTrackUpdateOverlay) \
    X(144, MDL_TRACK_LOAD_OBJECTS,              MdlTrackLoadObjects,           STUB,   (i,s,s),          MdlTrackLoadObjects) \
    X(145, MDL_TRACK_SET_WIND,                  MdlTrackSetWind,               STUB,   (i,f,f),          MdlTrackSetWind) \
    X(146, MDL_MARK_VERTICES,                   MdlMarkVertices,               STUB,   (i,i,cf),         MdlMarkVertices) \
    X(147, MDL_SET_LIVE_SCREENS,                MdlSetLiveScreens,             STUB,   (i,f,cf,f,f,f,f,f,f), MdlSetLiveScreens) \
    X(148, MDL_GET_PAINT_MODEL,                 MdlGetPaintModel,              STUB,   (t,s),            MdlGetPaintModel) \
    X(149, MDL_LOAD_RESOURCE_SIMPLE,            MdlLoadResourceSimple,         STUB,   (pi,s,cv),        MdlLoadResourceSimple) \
    X(150, MDL_LOAD_RESOURCE,                   MdlLoadResource,               STUB,   (pi,s,s,cv),      MdlLoadResource) \
    X(151, MDL_FREE_RESOURCE,                   MdlFreeResource,               STUB,   (i),              MdlFreeResource) \
    X(152, MDL_CREATE_FROM_RESOURCE,            MdlCreateFromResource,         STUB,   (pi,i,i),         EcMdlCreateFromResource<MdlCreateFromResource>) \
    X(153, MDL_CREATE_FROM_RESOURCE_NODE,       MdlCreateFromResourceNode,     STUB,   (pi,i,i,s,i),     EcMdlCreateFromResourceNode<MdlCreateFromResourceNode>) \
    X(154, MDL_APPLY_PAINT,                     MdlApplyPaint,                 STUB,   (i,s),            MdlApplyPaint) \
    X(155, MDL_LOAD_ANIMATIONS,                 MdlLoadAnimations,             STUB,   (pi,s),           MdlLoadAnimations) \
    X(156, MDL_FREE_ANIMATIONS,                 MdlFreeAnimations,             STUB,   (i),              MdlFreeAnimations) \
    X(157, MDL_ATTACH_ANIMATIONS,               MdlAttachAnimations,           STUB,   (i,i),            MdlAttachAnimations) \
    X(158, SCN_VIEW_CREATE,                     ScnViewCreate,                 STUB,   (pi),             ScnViewCreate) \
    X(159, SCN_VIEW_SET_LIGHT_GROUP,            ScnViewSetLightGroup,          STUB,   (i,i),            ScnViewSetCamera) \
    X(160, SCN_VIEW_SET_VIEWPORT,               ScnViewSetViewport,            STUB,   (i,f,f,f,f,f,f),  ScnViewSetViewport) \
    X(161, SCN_VIEW_SET_MONITOR_FRUSTUM,        ScnViewSetMonitorFrustum,      STUB,   (i,i),            ScnViewSetMonitorFrustum) \
    X(162, SCN_VIEW_SET_MIRRORED,               ScnViewSetMirrored,            STUB,   (i,i),            ScnViewSetMirrored) \
    X(163, SCN_VIEW_SET_KEEP_ASPECT,            ScnViewSetKeepAspect,          NOSTUB, (i,i),            ScnViewSetKeepAspect) \
    X(164, SCN_VIEW_SET_VECTOR,                 ScnViewSetVector,              NOSTUB, (i,i,i,i),        ScnViewSetVector) \
    X(165, SCN_VIEW_SET_DISABLED,               ScnViewSetDisabled,            STUB,   (i,i),            ScnViewSetDisabled) \
    X(166, SCN_VIEW_DELETE,                     ScnViewDelete,                 STUB,   (i),              ScnViewDelete) \
    X(167, SCN_EFFECT_LOAD,                     ScnEffectLoad,                 STUB,   (i,i,s),          ScnEffectLoad) \
    X(168, SCN_EFFECT_LOAD_TEXTURES,            ScnEffectLoadTextures,         NOSTUB, (s,pi),           ScnEffectFileChecksum) \
    X(169, SCN_EFFECT_QUERY,                    ScnEffectQuery,                NOSTUB, (i,i,pi),         ScnEffectChecksum) \
    X(170, SCN_EFFECT_SET_TRAIL,                ScnEffectSetTrail,             STUB,   (i,i,f,i,cf,i,cf), ScnEffectSetTrail) \
    X(171, SCN_EFFECT_DISABLE,                  ScnEffectDisable,              STUB,   (i,i),            ScnEffectDisable) \
    X(172, LGT_GROUP_SET_VALUE,                 LgtGroupSetValue,              STUB,   (i,f),            ScnCameraSetFov) \
    X(173, LGT_GROUP_SET_MATRIX,                LgtGroupSetMatrix,             STUB,   (i,cf),           ScnCameraSetMatrix) \
    X(174, LGT_GROUP_CREATE,                    LgtGroupCreate,                STUB,   (pi),             ScnCameraCreate) \
    X(175, LGT_GROUP_DELETE,                    LgtGroupDelete,                STUB,   (i),              ScnCameraDelete) \
    X(176, LGT_SET_DIRECTION,                   LgtSetDirection,               STUB,   (i,f,f,f),        LgtSetDirection) \
    X(177, LGT_SET_COLOUR,                      LgtSetColour,                  STUB,   (i,f,f,f),        LgtSetColour) \
    X(178, LGT_CREATE,                          LgtCreate,                     STUB,   (pi,i),           LgtCreate) \
    X(179, LGT_DELETE,                          LgtDelete,                     STUB,   (i),              LgtDelete) \
    X(180, LGT_LOAD_FILE,                       LgtLoadFile,                   NOSTUB, (pi,s,s),         LgtLoadFile) \
    X(181, LGT_FREE_FILE,                       LgtFreeFile,                   NOSTUB, (i),              LgtFreeFile) \
    X(182, FNT_LOAD,                            FntLoad,                       STUB,   (pi,s),           FntLoad) \
    X(183, FNT_DRAW_TEXT_JUSTIFIED,             FntDrawTextJustified,          STUB,   (i,f,f,f,i,s,i),  (EcFntDrawTextJustified<FntTextWidth, FntDrawText>)) \
    X(184, FNT_RELEASE,                         FntRelease,                    STUB,   (i),              FntRelease) \
    X(185, FNT_DRAW_TEXT_RAW,                   FntDrawTextRaw,                NOSTUB, (i,f,f,f,i,s),    FntDrawTextRaw) \
    X(186, FNT_TEXT_WIDTH,                      FntTextWidth,                  STUB,   (pf,i,f,s),       FntTextWidth) \
    X(187, FX_SPRITE_CREATE,                    FxSpriteCreate,                STUB,   (pi,i),           FxSpriteCreate) \
    X(188, FX_SPRITE_SET_PARTICLES,             FxSpriteSetParticles,          STUB,   (i,C(SpriteParticle),i), FxSpriteSetParticles) \
    X(189, FX_SPRITE_SET_TEXTURE,               FxSpriteSetTexture,            STUB,   (i,s,i),          FxSpriteSetTexture) \
    X(190, FX_SPRITE_SET_FACING,                FxSpriteSetFacing,             STUB,   (i,f),            FxSpriteSetFacing) \
    X(191, FX_SPRITE_DELETE,                    FxSpriteDelete,                STUB,   (i),              FxSpriteDelete) \
    X(192, FX_SPRITE_FILE_CHECKSUM,             FxSpriteFileChecksum,          NOSTUB, (s,i,i,f,pi),     FxSpriteFileChecksum) \
    X(193, FX_SPRITE_TEXTURE_CHECKSUM,          FxSpriteTextureChecksum,       NOSTUB, (i,pi),           FxSpriteTextureChecksum) \
    X(194, FX_TRAIL_CREATE,                     FxTrailCreate,                 STUB,   (pi,i,s,f,cf,cf,f,i), FxTrailCreate) \
    X(195, FX_TRAIL_DELETE,                     FxTrailDelete,                 STUB,   (i),              FxTrailDelete) \
    X(196, FX_TRAIL_ADD_POINT,                  FxTrailAddPoint,               STUB,   (i,i,C(TrailPoint)), FxTrailAddPoint) \
    X(197, FX_TRAIL_SET_POINTS,                 FxTrailSetPoints,              STUB,   (i,i,C(TrailPoint)), FxTrailSetPoints) \
    X(198, FX_TRAIL_ENABLE,                     FxTrailEnable,                 STUB,   (i,i),            FxTrailEnable) \
    X(199, FX_TRAIL_SET_COLOUR,                 FxTrailSetColour,              STUB,   (i,i),            FxTrailSetColour) \
    X(200, FX_TAG_SET_CREATE,                   FxTagSetCreate,                STUB,   (pi,s,f,f,f,f),   FxTagSetCreate) \
    X(201, FX_TAG_ADD,                          FxTagAdd,                      STUB,   (i,pi),           FxTagAdd) \
    X(202, FX_TAG_SET,                          FxTagSet,                      STUB,   (i,i,cf,f,s,i,i), FxTagSet) \
    X(203, FX_TAG_REMOVE,                       FxTagRemove,                   STUB,   (i,i),            FxTagRemove) \
    X(204, FX_TAG_SET_SHOW,                     FxTagSetShow,                  STUB,   (i,i),            FxTagSetShow) \
    X(205, FX_TAG_SET_DELETE,                   FxTagSetDelete,                STUB,   (i),              FxTagSetDelete) \
    X(206, RT_CREATE_RENDER_TEXTURE_OBJ,        RtCreateRenderTextureObj,      STUB,   (pi,i),           RtCreateRenderTextureObj) \
    X(207, RT_SET_RENDER_TEXTURE_FLAG,          RtSetRenderTextureFlag,        STUB,   (i,i),            RtSetRenderTextureFlag) \
    X(208, RT_DELETE_RENDER_TEXTURE_OBJ,        RtDeleteRenderTextureObj,      STUB,   (i),              RtDeleteRenderTextureObj) \
    X(209, MDL_SET_RENDER_TEXTURE,              MdlSetRenderTexture,           STUB,   (i,i),            MdlSetRenderTexture) \
    X(210, ENV_LOAD,                            EnvLoad,                       STUB,   (pi,s),           (EcEnvLoad<EnvLoad>)) \
    X(211, ENV_DELETE,                          EnvDelete,                     STUB,   (i),              EnvDelete) \
    X(212, MDL_SET_ENV_MAP,                     MdlSetEnvMap,                  STUB,   (i,i),            MdlSetEnvMap) \
    X(213, MDL_TRACK_SET_WET,                   MdlTrackSetWet,                STUB,   (i,i,f,f,f),      MdlTrackSetWet) \
    X(214, SHW_CREATE,                          ShwCreate,                     STUB,   (pi,i),           ShwCreate) \
    X(215, SHW_ADD_CASTER,                      ShwAddCaster,                  STUB,   (i,i,s),          ShwAddCaster) \
    X(216, SHW_ADD_CASTER_FOLDERS,              ShwAddCasterFolders,           STUB,   (i,i,s,s),        ShwAddCasterFolders) \
    X(217, SHW_ENABLE_CASTER,                   ShwEnableCaster,               STUB,   (i,i,i),          ShwEnableCaster) \
    X(218, SHW_DELETE,                          ShwDelete,                     STUB,   (i),              ShwDelete) \
    X(219, SHW_CREATE_SINGLE,                   ShwCreateSingle,               STUB,   (pi,i),           ShwCreateSingle) \
    X(220, SHW_SINGLE_ADD_CASTER,               ShwSingleAddCaster,            STUB,   (i,i,s),          ShwSingleAddCaster) \
    X(221, SHW_SINGLE_ADD_CASTER_FOLDERS,       ShwSingleAddCasterFolders,     STUB,   (i,i,s,s),        ShwSingleAddCasterFolders) \
    X(222, SHW_DELETE_SINGLE,                   ShwDeleteSingle,               STUB,   (i),              ShwDeleteSingle) \
    X(223, SHW_ADD_CASTER_ANIMATED,             ShwAddCasterAnimated,          STUB,   (i,i,i),          ShwAddCasterAnimated) \
    X(224, SHW_SINGLE_ADD_CASTER_ANIMATED,      ShwSingleAddCasterAnimated,    STUB,   (i,i,i),          ShwSingleAddCasterAnimated) \
    X(225, FX_FLARE_CREATE,                     FxFlareCreate,                 NOSTUB, (pi,i,s),         FxFlareCreate) \
    X(226, FX_FLARE_SET_POINTS,                 FxFlareSetPoints,              NOSTUB, (i,C(FlarePoint)), FxFlareSetPoints) \
    X(227, FX_FLARE_DELETE,                     FxFlareDelete,                 NOSTUB, (i),              FxFlareDelete) \
    X(228, FX_FLARE_SET_HIDDEN,                 FxFlareSetHidden,              NOSTUB, (i,i),            FxFlareSetHidden) \
    X(229, SPR_LOAD,                            SprLoad,                       STUB,   (pi,s),           (EcSprLoad<SprLoad>)) \
    X(230, SPR_LOAD_FROM,                       SprLoadFrom,                   STUB,   (pi,s,s),         (EcSprLoadFrom<SprLoadFrom>)) \
    X(231, SPR_DRAW,                            SprDraw,                       STUB,   (i,f,f,f,f),      SprDraw) \
    X(232, SPR_DRAW_FRAME,                      SprDrawFrame,                  STUB,   (i,i,f,f,f,f),    SprDrawFrame) \
    X(233, SPR_SET_ANIM_POS,                    SprSetAnimPos,                 STUB,   (i,f),            SprSetAnimPos) \
    X(234, SPR_RELEASE,                         SprRelease,                    STUB,   (i),              SprRelease) \
    X(235, DRW_POLY,                            DrwPoly,                       STUB,   (cf,i),           DrwPoly) \
    X(236, DRW_TEX_QUAD,                        DrwTexQuad,                    STUB,   (i,cf,i),         DrwTexQuad) \
    X(237, DRW_RECT_FILLED,                     DrwRectFilled,                 STUB,   (f,f,f,f,i),      DrwRectFilled) \
    X(238, DRW_RECT_OUTLINE,                    DrwRectOutline,                STUB,   (f,f,f,f,i),      DrwRectOutline) \
    X(239, DRW_QUAD_RAW,                        DrwQuadRaw,                    NOSTUB, (f,f,f,f,i),      DrwQuadRaw) \
    X(240, DRW_LINE,                            DrwLine,                       STUB,   (f,f,f,f,i),      DrwLine) \
    X(241, DRW_LINE_RAW,                        DrwLineRaw,                    NOSTUB, (f,f,f,f,i),      DrwLineRaw) \
    X(242, MOD_GET_DIALOG_EVENT,                ModGetDialogEvent,             STUB,   (pi,pi,pi,t),     ModGetDialogEvent) \
    X(243, MOD_SET_UI_QUERY_RESULT,             ModSetUiQueryResult,           STUB,   (i,i,i,i),        ModSetUiQueryResult) \
    X(244, GUI_LOAD_UIDEF,                      GuiLoadUidef,                  STUB,   (s,s),            (EcGuiLoadUidef<GuiLoadUidef, GuiGetUiAspect, GlSetUiAspect, GlGetUiRect, InpSetMouseRect>)) \
    X(245, GUI_SHUTDOWN,                        GuiShutdown,                   STUB,   (),               GuiShutdown) \
    X(246, GUI_GET_UI_ASPECT,                   GuiGetUiAspect,                STUB,   (pf),             GuiGetUiAspect) \
    X(247, GUI_SHOW_POINTER,                    GuiShowPointer,                STUB,   (i),              GuiShowPointer) \
    X(248, GUI_SET_SOUND_VOLUME,                GuiSetSoundVolume,             STUB,   (f),              GuiSetSoundVolume) \
    X(249, GUI_LANGUAGE_COUNT,                  GuiLanguageCount,              STUB,   (pi),             GuiLanguageCount) \
    X(250, GUI_LANGUAGE_NAME,                   GuiLanguageName,               STUB,   (i,t),            GuiLanguageName) \
    X(251, GUI_LANGUAGE_CURRENT,                GuiLanguageCurrent,            STUB,   (t),              GuiLanguageCurrent) \
    X(252, GUI_SET_LANGUAGE,                    GuiSetLanguage,                STUB,   (s),              GuiSetLanguage) \
    X(253, GUI_TEXT_LOOKUP,                     GuiTextLookup,                 STUB,   (s,t),            (EcGuiTextLookup<GuiTextLookup>)) \
    X(254, GUI_COLLECT_STRINGS,                 GuiCollectStrings,             STUB,   (s,pi),           GuiCollectStrings) \
    X(255, GUI_COLLECTED_STRING,                GuiCollectedString,            STUB,   (i,t),            GuiCollectedString) \
    X(256, GUI_DIALOG_OPEN,                     GuiDialogOpen,                 STUB,   (pi,s),           (EcGuiDialogOpen<GuiDialogOpen>)) \
    X(257, GUI_DIALOG_CLOSE,                    GuiDialogClose,                STUB,   (i),              GuiDialogClose) \
    X(258, GUI_DIALOG_SHOW,                     GuiDialogShow,                 STUB,   (i,i,i),          GuiDialogShow) \
    X(259, GUI_DIALOG_HIDE,                     GuiDialogHide,                 STUB,   (i),              GuiDialogHide) \
    X(260, GUI_SET_ITEM_DRAW_EVENT,             GuiSetItemDrawEvent,           STUB,   (i),              GuiSetItemDrawEvent) \
    X(261, GUI_GET_ITEM_RECT,                   GuiGetItemRect,                STUB,   (i,pf,pf,pf,pf),  (EcGuiGetItemRect<GuiGetItemRect>)) \
    X(262, GUI_FIND_ITEM,                       GuiFindItem,                   STUB,   (i,s,pi),         (EcGuiFindItem<GuiFindItem>)) \
    X(263, GUI_SHOW_ITEM,                       GuiShowItem,                   STUB,   (i),              GuiShowItem) \
    X(264, GUI_HIDE_ITEM,                       GuiHideItem,                   STUB,   (i),              GuiHideItem) \
    X(265, GUI_ENABLE_ITEM,                     GuiEnableItem,                 STUB,   (i,i),            GuiEnableItem) \
    X(266, GUI_BITMAP_SET_IMAGE,                GuiBitmapSetImage,             STUB,   (i,s,s),          GuiBitmapSetImage) \
    X(267, GUI_SET_ITEM_STATE,                  GuiSetItemState,               STUB,   (i,i),            GuiSetItemState) \
    X(268, GUI_CHECKBOX_GET_STATE,              GuiCheckboxGetState,           STUB,   (i,pi),           GuiCheckboxGetState) \
    X(269, GUI_ITEM_IS_HOVERED,                 GuiItemIsHovered,              STUB,   (i,pi),           GuiItemIsHovered) \
    X(270, GUI_SET_ITEM_TEXT,                   GuiSetItemText,                STUB,   (i,s),            GuiSetItemText) \
    X(271, GUI_SET_ITEM_INT,                    GuiSetItemInt,                 STUB,   (i,i),            GuiSetItemInt) \
    X(272, GUI_SET_ITEM_TEXT_ID,                GuiSetItemTextId,              STUB,   (i,s),            GuiSetItemTextId) \
    X(273, GUI_TEXT_SET_COLOR,                  GuiTextSetColor,               STUB,   (i,i),            GuiTextSetColor) \
    X(274, GUI_EDIT_GET_TEXT,                   GuiEditGetText,                STUB,   (i,i,t),          GuiEditGetText) \
    X(275, GUI_EDIT_SET_OPTION,                 GuiEditSetOption,              STUB,   (i,i),            GuiEditSetOption) \
    X(276, GUI_EDIT_ADD_PARAGRAPH,              GuiEditAddParagraph,           STUB,   (i,s,i),          GuiEditAddParagraph) \
    X(277, GUI_EDIT_SET_FLAG,                   GuiEditSetFlag,                STUB,   (i),              GuiEditSetFlag) \
    X(278, GUI_LIST_ADD_ROW,                    GuiListAddRow,                 STUB,   (i,pi,s),         GuiListAddRow) \
    X(279, GUI_LIST_SET_CELL_TEXT,              GuiListSetCellText,            STUB,   (i,i,i,s),        GuiListSetCellText) \
    X(280, GUI_LIST_GET_CELL_TEXT,              GuiListGetCellText,            STUB,   (i,i,i,i,t),      GuiListGetCellText) \
    X(281, GUI_LIST_SET_ROW_DATA,               GuiListSetRowData,             STUB,   (i,i,i),          GuiListSetRowData) \
    X(282, GUI_LIST_GET_ROW_DATA,               GuiListGetRowData,             STUB,   (i,i,pi),         GuiListGetRowData) \
    X(283, GUI_LIST_SET_CELL_DATA,              GuiListSetCellData,            STUB,   (i,i,i,i),        GuiListSetCellData) \
    X(284, GUI_LIST_GET_CELL_DATA,              GuiListGetCellData,            STUB,   (i,i,i,pi),       GuiListGetCellData) \
    X(285, GUI_LIST_SET_CELL_COLOR,             GuiListSetCellColor,           STUB,   (i,i,i,i),        GuiListSetCellColor) \
    X(286, GUI_LIST_SET_CELL_COLOR_INDEX,       GuiListSetCellColorIndex,      STUB,   (i,i,i,i),        GuiListSetCellColorIndex) \
    X(287, GUI_LIST_SET_CELL_IMAGE,             GuiListSetCellImage,           STUB,   (i,i,i,i),        GuiListSetCellImage) \
    X(288, GUI_LIST_SET_SELECTION,              GuiListSetSelection,           STUB,   (i,i),            GuiListSetSelection) \
    X(289, GUI_LIST_GET_SELECTION,              GuiListGetSelection,           STUB,   (i,pi),           GuiListGetSelection) \
    X(290, GUI_LIST_DELETE_ROW,                 GuiListDeleteRow,              STUB,   (i,i),            GuiListDeleteRow) \
    X(291, GUI_LIST_TRUNCATE,                   GuiListTruncate,               STUB,   (i,i),            GuiListTruncate) \
    X(292, GUI_LIST_SET_SORT,                   GuiListSetSort,                STUB,   (i,i,i,i),        GuiListSetSort) \
    X(293, GUI_LIST_SET_FLAG,                   GuiListSetFlag,                STUB,   (i),              (EcGuiListSetFlag<GuiListSetFlag>)) \
    X(294, GUI_PULL_ADD_ITEM,                   GuiPullAddItem,                STUB,   (i,s),            GuiPullAddItem) \
    X(295, GUI_PULL_SELECT_TEXT,                GuiPullSelectText,             STUB,   (i,s),            GuiPullSelectText) \
    X(296, GUI_PULL_GET_TEXT,                   GuiPullGetText,                STUB,   (i,t),            GuiPullGetText) \
    X(297, GUI_PULL_CLEAR,                      GuiPullClear,                  STUB,   (i),              GuiPullClear) \
    X(298, GUI_PULL_SET_SORTED,                 GuiPullSetSorted,              STUB,   (i,i),            GuiPullSetSorted) \
    X(299, GUI_SLIDER_SET_VALUE,                GuiSliderSetValue,             STUB,   (i,i),            GuiSliderSetValue) \
    X(300, GUI_SLIDER_GET_VALUE,                GuiSliderGetValue,             STUB,   (i,pi),           GuiSliderGetValue) \
    X(301, GUI_SLIDER_SET_STEPS,                GuiSliderSetSteps,             STUB,   (i,i),            GuiSliderSetSteps) \
    X(302, GUI_SLIDER_SET_RANGE,                GuiSliderSetRange,             STUB,   (i,ci),           GuiSliderSetRange) \
    X(303, GUI_SET_FOCUS_ITEM,                  GuiSetFocusItem,               STUB,   (i),              GuiSetFocusItem) \
    X(304, GUI_CLEAR_FOCUS_ITEM,                GuiClearFocusItem,             STUB,   (i),              GuiClearFocusItem) \
    X(305, PHY_WORLD_LOAD_TRACK,                PhyWorldLoadTrack,             STUB,   (i,s,s,s,s,s,s,s,s,i,i), PhyWorldLoadTrack) \
    X(306, PHY_WORLD_SET_GROUND_PLANE,          PhyWorldSetGroundPlane,        STUB,   (i,C(Vec3),C(Vec3)), PhyWorldSetGroundPlane) \
    X(307, PHY_WORLD_UNLOAD_TRACK,              PhyWorldUnloadTrack,           STUB,   (i),              PhyWorldUnloadTrack) \
    X(308, PHY_TRACK_LAYER_QUERY,               PhyTrackLayerQuery,            STUB,   (i,i,f,f,P(SurfaceContact)), PhyTrackLayerQuery) \
    X(309, PHY_TRACK_CONTACT_QUERY,             PhyTrackContactQuery,          STUB,   (i,f,f,f,pf,pf),  PhyTrackContactQuery) \
    X(310, PHY_WORLD_GROUND_QUERY,              PhyWorldGroundQuery,           STUB,   (i,f,f,f,P(SurfaceContact)), PhyWorldGroundQuery) \
    X(311, PHY_TRACK_GET_CENTRE_LENGTH,         PhyTrackGetCentreLength,       STUB,   (i,pf),           PhyTrackGetCentreLength) \
    X(312, PHY_TRACK_GET_BOUNDS,                PhyTrackGetBounds,             STUB,   (i,P(Vec3),P(Vec3)), PhyTrackGetBounds) \
    X(313, PHY_TRACK_RESET_GROOVE,              PhyTrackResetGroove,           STUB,   (i),              PhyTrackResetGroove) \
    X(314, PHY_TRACK_GROOVE_GET_BUFFER1,        PhyTrackGrooveGetBuffer1,      STUB,   (i,i,P(int*)),    PhyTrackGrooveGetBuffer1) \
    X(315, PHY_TRACK_GROOVE_GET_BUFFER2,        PhyTrackGrooveGetBuffer2,      STUB,   (i,i,P(int*)),    PhyTrackGrooveGetBuffer2) \
    X(316, PHY_TRACK_GROOVE_COPY_ROWS,          PhyTrackGrooveCopyRows,        STUB,   (i,i,ci,i),       PhyTrackGrooveCopyRows) \
    X(317, PHY_TRACK_GROOVE_COPY_ROWS2,         PhyTrackGrooveCopyRows2,       NOSTUB, (i,i,ci,i),       PhyTrackGrooveCopyRows2) \
    X(318, PHY_TRACK_GROOVE_ADD_ROWS,           PhyTrackGrooveAddRows,         STUB,   (i,i,ci,i),       PhyTrackGrooveAddRows) \
    X(319, PHY_TRACK_GROOVE_EXPORT,             PhyTrackGrooveExport,          STUB,   (i,i,P(uint8_t*),P(uint8_t*)), PhyTrackGrooveExport) \
    X(320, PHY_TRACK_SAVE_GROOVE,               PhyTrackSaveGroove,            STUB,   (i,s),            PhyTrackSaveGroove) \
    X(321, PHY_TRACK_LOAD_GROOVE,               PhyTrackLoadGroove,            STUB,   (i,s),            PhyTrackLoadGroove) \
    X(322, PHY_TRACK_SET_GROOVE_RATE,           PhyTrackSetGrooveRate,         STUB,   (i,f),            PhyTrackSetGrooveRate) \
    X(323, PHY_TRACK_RESET_MARBLES,             PhyTrackResetMarbles,          STUB,   (i),              PhyTrackResetMarbles) \
    X(324, PHY_TRACK_MARBLES_GET_BUFFER1,       PhyTrackMarblesGetBuffer1,     STUB,   (i,i,P(int*)),    PhyTrackMarblesGetBuffer1) \
    X(325, PHY_TRACK_MARBLES_GET_BUFFER2,       PhyTrackMarblesGetBuffer2,     STUB,   (i,i,P(int*)),    PhyTrackMarblesGetBuffer2) \
    X(326, PHY_TRACK_MARBLES_COPY_ROWS,         PhyTrackMarblesCopyRows,       STUB,   (i,i,ci,i),       PhyTrackMarblesCopyRows) \
    X(327, PHY_TRACK_MARBLES_COPY_ROWS2,        PhyTrackMarblesCopyRows2,      NOSTUB, (i,i,ci,i),       PhyTrackMarblesCopyRows2) \
    X(328, PHY_TRACK_MARBLES_ADD_ROWS,          PhyTrackMarblesAddRows,        STUB,   (i,i,ci,i),       PhyTrackMarblesAddRows) \
    X(329, PHY_TRACK_MARBLES_EXPORT,            PhyTrackMarblesExport,         STUB,   (i,i,P(uint8_t*),P(uint8_t*)), PhyTrackMarblesExport) \
    X(330, PHY_TRACK_SAVE_MARBLES,              PhyTrackSaveMarbles,           STUB,   (i,s),            PhyTrackSaveMarbles) \
    X(331, PHY_TRACK_LOAD_MARBLES,              PhyTrackLoadMarbles,           STUB,   (i,s),            PhyTrackLoadMarbles) \
    X(332, PHY_TRACK_RESET_WET,                 PhyTrackResetWet,              STUB,   (i),              PhyTrackResetWet) \
    X(333, PHY_TRACK_SET_WET_LEVEL,             PhyTrackSetWetLevel,           STUB,   (i,f),            PhyTrackSetWetLevel) \
    X(334, PHY_TRACK_WET_GET_BUFFER1,           PhyTrackWetGetBuffer1,         STUB,   (i,i,P(int*)),    PhyTrackWetGetBuffer1) \
    X(335, PHY_TRACK_WET_GET_LAYER,             PhyTrackWetGetLayer,           STUB,   (i,i,P(int*),P(int*)), PhyTrackWetGetLayer) \
    X(336, PHY_TRACK_WET_COPY_ROWS,             PhyTrackWetCopyRows,           STUB,   (i,i,ci,ci,i),    PhyTrackWetCopyRows) \
    X(337, PHY_TRACK_WET_COPY_ROWS2,            PhyTrackWetCopyRows2,          NOSTUB, (i,i,ci,ci,i),    PhyTrackWetCopyRows2) \
    X(338, PHY_TRACK_WET_ADD_ROWS,              PhyTrackWetAddRows,            STUB,   (i,i,ci,ci,i),    PhyTrackWetAddRows) \
    X(339, PHY_TRACK_WET_EXPORT,                PhyTrackWetExport,             STUB,   (i,i,P(float*),P(uint8_t*),P(uint8_t*)), PhyTrackWetExport) \
    X(340, PHY_TRACK_SAVE_WET,                  PhyTrackSaveWet,               STUB,   (i,s),            PhyTrackSaveWet) \
    X(341, PHY_TRACK_SET_WET_RATE,              PhyTrackSetWetRate,            STUB,   (i,f),            PhyTrackSetWetRate) \
    X(342, PHY_TRACK_GET_LAYER_INFO,            PhyTrackGetLayerInfo,          STUB,   (i,i,pi,P(const CentreSummary*),pf,pf,pi,pi,pi), PhyTrackGetLayerInfo) \
    X(343, PHY_TRACK_GET_LAYER_SIZE,            PhyTrackGetLayerSize,          STUB,   (i,i,pi,pi,pi,pi), PhyTrackGetLayerSize) \
    X(344, PHY_TRACK_GET_HEIGHT_GRID_SIZE,      PhyTrackGetHeightGridSize,     NOSTUB, (i,pi,pi,pi,pi,pi), PhyTrackGetHeightGridSize) \
    X(345, PHY_TRACK_DEFORM_APPLY,              PhyTrackDeformApply,           NOSTUB, (i),              PhyTrackDeformApply) \
    X(346, PHY_TRACK_DEFORM_GET_BUFFER1,        PhyTrackDeformGetBuffer1,      NOSTUB, (i,P(int*)),      PhyTrackDeformGetBuffer1) \
    X(347, PHY_TRACK_DEFORM_GET_BUFFER2,        PhyTrackDeformGetBuffer2,      NOSTUB, (i,P(int*)),      PhyTrackDeformGetBuffer2) \
    X(348, PHY_TRACK_DEFORM_WRITE_BLOCK,        PhyTrackDeformWriteBlock,      NOSTUB, (i,ci,i),         PhyTrackDeformWriteBlock) \
    X(349, PHY_TRACK_DEFORM_WRITE_BLOCK2,       PhyTrackDeformWriteBlock2,     NOSTUB, (i,ci,i),         PhyTrackDeformWriteBlock2) \
    X(350, PHY_TRACK_DEFORM_EXPORT,             PhyTrackDeformExport,          NOSTUB, (i,P(int16_t*),P(uint8_t*)), PhyTrackDeformExport) \
    X(351, PHY_TRACK_SAVE_DEFORM,               PhyTrackSaveDeform,            NOSTUB, (i,s),            PhyTrackSaveDeform) \
    X(352, PHY_TRACK_LOAD_DEFORM,               PhyTrackLoadDeform,            NOSTUB, (i,s),            PhyTrackLoadDeform) \
    X(353, PHY_TRACK_SET_DEFORM_RATE,           PhyTrackSetDeformRate,         NOSTUB, (i,f),            PhyTrackSetDeformRate) \
    X(354, PHY_TRACK_GET_CHECKSUMS,             PhyTrackGetChecksums,          STUB,   (i,pi,pi,pi),     PhyTrackGetChecksums) \
    X(355, PHY_TRACK_LOAD_LINE,                 PhyTrackLoadLine,              STUB,   (i,pi,s,i,i),     PhyTrackLoadLine) \
    X(356, TLN_EVAL,                            TlnEval,                       STUB,   (i,f,pf),         TlnEval) \
    X(357, TLN_FREE,                            TlnFree,                       STUB,   (i),              TlnFree) \
    X(358, TLN_PROJECT,                         TlnProject,                    STUB,   (i,f,f,pi,P(TrackLineSummary)), TlnProject) \
    X(359, TLN_GET_NEXT_SEGMENT,                TlnGetNextSegment,             STUB,   (i,i,pi,P(TrackLineSummary)), TlnGetNextSegment) \
    X(360, TLN_GET_SEGMENT_COUNT,               TlnGetSegmentCount,            NOSTUB, (i,pi),           TlnGetSegmentCount) \
    X(361, TLN_GET_SEGMENT,                     TlnGetSegment,                 NOSTUB, (i,i,P(TrackLineSegmentInfo)), TlnGetSegment) \
    X(362, PHY_WORLD_SET_WEATHER,               PhyWorldSetWeather,            STUB,   (i,C(SessionWeather)), PhyWorldSetWeather) \
    X(363, PHY_WORLD_GET_OCCLUDERS,             PhyWorldGetOccluders,          STUB,   (i,pi,P(OccluderInfo)), PhyWorldGetOccluders) \
    X(364, PHY_WORLD_CREATE_STATIC_BOXES,       PhyWorldCreateStaticBoxes,     NOSTUB, (i,i,C(StaticBoxRecord)), PhyWorldCreateStaticBoxes) \
    X(365, PHY_WORLD_ENABLE_STATIC_BOXES,       PhyWorldEnableStaticBoxes,     NOSTUB, (i,i),            PhyWorldEnableStaticBoxes) \
    X(366, PHY_WORLD_CREATE_STATIC_BOXES2,      PhyWorldCreateStaticBoxes2,    STUB,   (i,i,C(StaticBoxRecord)), PhyWorldCreateStaticBoxes2) \
    X(367, PHY_WORLD_ENABLE_STATIC_BOXES2,      PhyWorldEnableStaticBoxes2,    STUB,   (i,ci),           PhyWorldEnableStaticBoxes2) \
    X(368, FX_PART_CREATE,                      FxPartCreate,                  STUB,   (pi,C(ParticleParams)), FxPartCreate) \
    X(369, FX_PART_DESTROY,                     FxPartDestroy,                 STUB,   (i),              FxPartDestroy) \
    X(370, FX_PART_ADD_EMITTER,                 FxPartAddEmitter,              STUB,   (i,pi),           FxPartAddEmitter) \
    X(371, FX_PART_REMOVE_EMITTER,              FxPartRemoveEmitter,           STUB,   (i,i),            FxPartRemoveEmitter) \
    X(372, FX_PART_SET_EMITTER_POS,             FxPartSetEmitterPos,           STUB,   (i,i,cf,cf,f),    FxPartSetEmitterPos) \
    X(373, FX_PART_SET_EMITTER_RATE,            FxPartSetEmitterRate,          STUB,   (i,i,f,f),        FxPartSetEmitterRate) \
    X(374, FX_PART_SET_EMITTER_VEL,             FxPartSetEmitterVel,           STUB,   (i,i,cf,f),       FxPartSetEmitterVel) \
    X(375, FX_PART_GET_PARTICLES,               FxPartGetParticles,            STUB,   (i,pi,P(SpriteParticle),i), FxPartGetParticles) \
    X(376, FX_PART_CHECKSUM,                    FxPartChecksum,                NOSTUB, (C(ParticleParams),pi), FxPartChecksum) \
    X(377, FX_PART_CHECKSUM_SYSTEM,             FxPartChecksumSystem,          NOSTUB, (i,pi),           FxPartChecksumSystem) \
    X(378, RAIN_LOAD,                           RainLoad,                      STUB,   (pi,s,s,i,s),     RainLoad) \
    X(379, RAIN_SET_STATE,                      RainSetState,                  STUB,   (i,cf,cf,f,f,cf), RainSetState) \
    X(380, RAIN_CLEAR,                          RainClear,                     STUB,   (i),              RainClear) \
    X(381, RAIN_BUILD_SPRITES,                  RainBuildSprites,              STUB,   (i,cf),           RainBuildSprites) \
    X(382, RAIN_CLEAR_SPRITES,                  RainClearSprites,              STUB,   (i),              RainClearSprites) \
    X(383, RAIN_DESTROY,                        RainDestroy,                   STUB,   (i),              RainDestroy) \
    X(384, CAM_LOAD_TRACK_CAMERAS,              CamLoadTrackCameras,           STUB,   (s,i,cf),         CamLoadTrackCameras) \
    X(385, CAM_UPDATE,                          CamUpdate,                     STUB,   (i,i,P(CameraView)), CamUpdate) \
    X(386, CAM_LOAD_VEHICLE_CAMERAS,            CamLoadVehicleCameras,         STUB,   (pi,s,s),         CamLoadVehicleCameras) \
    X(387, CAM_CLEAR_SLOT,                      CamClearSlot,                  STUB,   (i),              CamClearSlot) \
    X(388, CAM_GET_COUNT,                       CamGetCount,                   STUB,   (i,pi),           CamGetCount) \
    X(389, CAM_GET_NAME,                        CamGetName,                    STUB,   (i,i,t),          CamGetName) \
    X(390, CAM_SET_SLOT,                        CamSetSlot,                    STUB,   (i,i,C(Vec3),i,C(Mat4),C(Mat4),C(Mat4),C(Vec3),f,f), CamSetSlot) \
    X(391, CAM_FREE_TRACK_CAMERAS,              CamFreeTrackCameras,           STUB,   (),               CamFreeTrackCameras) \
    X(392, CAM_LOAD_VEHICLE_FILE,               CamLoadVehicleFile,            STUB,   (pi,s),           CamLoadVehicleFile) \
    X(393, CAM_LOAD_HELMET_FILE,                CamLoadHelmetFile,             STUB,   (pi,s),           CamLoadHelmetFile) \
    X(394, CAM_APPLY_FILE,                      CamApplyFile,                  STUB,   (pi,i,i),         CamApplyFile) \
    X(395, CAM_FREE_FILE,                       CamFreeFile,                   STUB,   (i),              CamFreeFile) \
    X(396, CAR_REMOTE_CREATE,                   CarRemoteCreate,               NOSTUB, (pi,i,s,s,s),     CarRemoteCreate) \
    X(397, CAR_REMOTE_SET_STATE,                CarRemoteSetState,             NOSTUB, (i,C(RemoteVehicleState)), CarRemoteSetState) \
    X(398, CAR_REMOTE_GET_STATE,                CarRemoteGetState,             NOSTUB, (i,P(RemoteVehicleState)), CarRemoteGetState) \
    X(399, CAR_REMOTE_DESTROY,                  CarRemoteDestroy,              NOSTUB, (i),              CarRemoteDestroy) \
    X(400, CAR_REMOTE_SET_SETUP,                CarRemoteSetSetup,             NOSTUB, (i,C(CarSetup)),  CarRemoteSetSetup) \
    X(401, CAR_REMOTE_GET_SETUP,                CarRemoteGetSetup,             NOSTUB, (i,P(CarSetup)),  CarRemoteGetSetup) \
    X(409, PHY_WORLD_GET_COLLISIONS,            PhyWorldGetCollisions,         STUB,   (i,P(CollisionReport),pi,i,i), PhyWorldGetCollisions) \
    X(410, PHY_WORLD_SET_COLLIDE_MODE,          PhyWorldSetCollideMode,        NOSTUB, (i,i),            PhyWorldSetCollideMode) \
    X(411, PHY_EVENT_BUFFER_ENABLE,             PhyEventBufferEnable,          STUB,   (i,i),            PhyEventBufferEnable) \
    X(412, PHY_EVENT_BUFFER_RESET,              PhyEventBufferReset,           STUB,   (i,i),            PhyEventBufferReset) \
    X(413, PHY_EVENT_BUFFER_NEXT,               PhyEventBufferNext,            STUB,   (i,pi,P(WorldEventInfo)), PhyEventBufferNext) \
    X(414, PHY_EVENT_BUFFER_CLEAR,              PhyEventBufferClear,           STUB,   (i),              PhyEventBufferClear) \
    X(415, CAR_CREATE,                          CarCreate,                     NOSTUB, (pi,i,s,s,s,i,i), CarCreate) \
    X(416, CAR_DESTROY,                         CarDestroy,                    NOSTUB, (i),              CarDestroy) \
    X(417, CAR_PLACE,                           CarPlace,                      NOSTUB, (i,f,f,f,f),      CarPlace) \
    X(418, CAR_RESPAWN,                         CarRespawn,                    NOSTUB, (i,f,f,f,f),      CarRespawn) \
    X(419, CAR_START_PIT_SERVICE,               CarStartPitService,            NOSTUB, (i,C(CarPitServiceRequest)), CarStartPitService) \
    X(420, CAR_GET_PIT_SERVICE,                 CarGetPitService,              NOSTUB, (i,pi,pi,pi),     CarGetPitService) \
    X(421, CAR_SET_HOLD,                        CarSetHold,                    NOSTUB, (i,i),            CarSetHold) \
    X(422, CAR_DISABLE,                         CarDisable,                    NOSTUB, (i),              CarDisable) \
    X(423, CAR_LOAD_SETUP,                      CarLoadSetup,                  NOSTUB, (i,P(CarSetup),s), CarLoadSetup) \
    X(424, CAR_SAVE_SETUP,                      CarSaveSetup,                  NOSTUB, (i,C(CarSetup),s), CarSaveSetup) \
    X(425, CAR_SET_SETUP,                       CarSetSetup,                   NOSTUB, (i,C(CarSetup)),  CarSetSetup) \
    X(426, CAR_APPLY_SETUP,                     CarApplySetup,                 NOSTUB, (i,C(CarSetup)),  CarApplySetup) \
    X(427, CAR_GET_SETUP,                       CarGetSetup,                   NOSTUB, (i,P(CarSetup)),  CarGetSetup) \
    X(428, CAR_GET_SETUP_RANGES,                CarGetSetupRanges,             NOSTUB, (i,C(CarSetup),P(CarSetupRanges)), CarGetSetupRanges) \
    X(429, CAR_GET_TYRE_STATE,                  CarGetTyreState,               NOSTUB, (i,P(CarTyreStateReport),i), CarGetTyreState) \
    X(430, CAR_RESET_TYRE_SET,                  CarResetTyreSet,               NOSTUB, (i,i),            CarResetTyreSet) \
    X(431, CAR_SET_TYRE_STATE,                  CarSetTyreState,               NOSTUB, (i,i,cf),         CarSetTyreState) \
    X(432, CAR_RESET_DISTANCE,                  CarResetDistance,              NOSTUB, (i),              CarResetDistance) \
    X(433, CAR_SET_STEER,                       CarSetSteer,                   NOSTUB, (i,f),            CarSetSteer) \
    X(434, CAR_SET_REAR_STEER,                  CarSetRearSteer,               NOSTUB, (i,i),            CarSetRearSteer) \
    X(435, CAR_SET_THROTTLE,                    CarSetThrottle,                NOSTUB, (i,f),            CarSetThrottle) \
    X(436, CAR_SET_BRAKE,                       CarSetBrake,                   NOSTUB, (i,f),            CarSetBrake) \
    X(437, CAR_SET_CLUTCH,                      CarSetClutch,                  NOSTUB, (i,f),            CarSetClutch) \
    X(438, CAR_SET_HANDBRAKE,                   CarSetHandbrake,               NOSTUB, (i,f),            CarSetHandbrake) \
    X(439, CAR_SHIFT_UP,                        CarShiftUp,                    NOSTUB, (i),              CarShiftUp) \
    X(440, CAR_SHIFT_DOWN,                      CarShiftDown,                  NOSTUB, (i),              CarShiftDown) \
    X(441, CAR_SELECT_GEAR,                     CarSelectGear,                 NOSTUB, (i,i),            CarSelectGear) \
    X(442, CAR_SET_SHIFT_UNLOCK,                CarSetShiftUnlock,             NOSTUB, (i,i),            CarSetShiftUnlock) \
    X(443, CAR_SET_BRAKE_BIAS,                  CarSetBrakeBias,               NOSTUB, (i,f),            CarSetBrakeBias) \
    X(444, CAR_SET_WING_POSITION,               CarSetWingPosition,            NOSTUB, (i,f),            CarSetWingPosition) \
    X(445, CAR_TOGGLE_PIT_LIMITER,              CarTogglePitLimiter,           NOSTUB, (i,f),            CarTogglePitLimiter) \
    X(446, CAR_SET_STARTER,                     CarSetStarter,                 NOSTUB, (i,i),            CarSetStarter) \
    X(447, CAR_SET_DRIVER_GESTURE,              CarSetDriverGesture,           NOSTUB, (i,i,i,f),        CarSetDriverGesture) \
    X(448, CAR_SET_WIPER_SPEED,                 CarSetWiperSpeed,              NOSTUB, (i,i),            CarSetWiperSpeed) \
    X(449, CAR_GET_TELEMETRY,                   CarGetTelemetry,               NOSTUB, (i,P(CarTelemetry),i), CarGetTelemetry) \
    X(450, CAR_GET_WHEEL_RATES,                 CarGetWheelRates,              NOSTUB, (i,pf,pf),        CarGetWheelRates) \
    X(451, CAR_GET_SUSPENSION_RATES,            CarGetSuspensionRates,         NOSTUB, (i,pf,pf,pf,pf,pf), CarGetSuspensionRates) \
    X(452, CAR_SET_MOTION_HISTORY,              CarSetMotionHistory,           NOSTUB, (i,i,i,i),        CarSetMotionHistory) \
    X(453, CAR_READ_DATA_IDS,                   CarReadDataIds,                NOSTUB, (s,t),            CarReadDataIds) \
    X(454, CAR_FILES_CHECKSUM,                  CarFilesChecksum,              NOSTUB, (pi,s,s),         CarFilesChecksum) \
    X(455, CAR_SET_AUTO_SHIFT,                  CarSetAutoShift,               NOSTUB, (i,i),            CarSetAutoShift) \
    X(456, CAR_SET_BRAKE_HELP,                  CarSetBrakeHelp,               NOSTUB, (i,i),            CarSetBrakeHelp) \
    X(457, CAR_SET_TRACTION_HELP,               CarSetTractionHelp,            NOSTUB, (i,i),            CarSetTractionHelp) \
    X(458, CAR_SET_SPARE_AID,                   CarSetSpareAid,                NOSTUB, (i,i),            CarSetSpareAid) \
    X(459, CAR_SET_AUTO_CLUTCH,                 CarSetAutoClutch,              NOSTUB, (i,i),            CarSetAutoClutch) \
    X(460, CAR_SET_SHIFT_HELP,                  CarSetShiftHelp,               NOSTUB, (i,i),            CarSetShiftHelp) \
    X(461, CAR_SET_FRESH_TYRES,                 CarSetFreshTyres,              NOSTUB, (i,i),            CarSetFreshTyres) \
    X(462, CAR_STANDALONE_LOAD,                 CarStandaloneLoad,             NOSTUB, (pi,s,s),         CarStandaloneLoad) \
    X(463, CAR_STANDALONE_GET_SETUP,            CarStandaloneGetSetup,         NOSTUB, (i,P(CarSetup)),  CarStandaloneGetSetup) \
    X(464, CAR_STANDALONE_SET_SETUP,            CarStandaloneSetSetup,         NOSTUB, (i,P(CarTelemetry),C(CarPoseState),C(CarSetup)), CarStandaloneSetSetup) \
    X(465, CAR_STANDALONE_GET_RANGES,           CarStandaloneGetRanges,        NOSTUB, (i,P(CarSetupRanges)), CarStandaloneGetRanges) \
    X(466, CAR_STANDALONE_FREE,                 CarStandaloneFree,             NOSTUB, (i),              CarStandaloneFree) \
    X(467, CAR_LOGGER_START,                    CarLoggerStart,                NOSTUB, (i),              CarLoggerStart) \
    X(468, CAR_LOGGER_GET,                      CarLoggerGet,                  NOSTUB, (i,P(CarLogSample),i), CarLoggerGet) \
    X(469, CAR_LOGGER_COUNT,                    CarLoggerCount,                NOSTUB, (i,pi),           CarLoggerCount) \
    X(470, CAR_LOGGER_SAVE,                     CarLoggerSave,                 NOSTUB, (i,s),            CarLoggerSave) \
    X(471, KART_CREATE,                         KartCreate,                    NOSTUB, (pi,i,s,s,s,s,s,s,s,s,s,s,i,i), KartCreate) \
    X(472, KART_DESTROY,                        KartDestroy,                   NOSTUB, (i),              KartDestroy) \
    X(473, KART_PLACE,                          KartPlace,                     NOSTUB, (i,f,f,f,f),      KartPlace) \
    X(474, KART_RESPAWN,                        KartRespawn,                   NOSTUB, (i,f,f,f,f),      KartRespawn) \
    X(475, KART_SET_HOLD,                       KartSetHold,                   NOSTUB, (i,i),            KartSetHold) \
    X(476, KART_DISABLE,                        KartDisable,                   NOSTUB, (i),              KartDisable) \
    X(477, KART_LOAD_SETUP,                     KartLoadSetup,                 NOSTUB, (i,P(KartSetup),s), KartLoadSetup) \
    X(478, KART_SAVE_SETUP,                     KartSaveSetup,                 NOSTUB, (i,C(KartSetup),s), KartSaveSetup) \
    X(479, KART_SET_SETUP,                      KartSetSetup,                  NOSTUB, (i,C(KartSetup)), KartSetSetup) \
    X(480, KART_APPLY_SETUP,                    KartApplySetup,                NOSTUB, (i,C(KartSetup)), KartApplySetup) \
    X(481, KART_GET_SETUP,                      KartGetSetup,                  NOSTUB, (i,P(KartSetup)), KartGetSetup) \
    X(482, KART_GET_SETUP_RANGES,               KartGetSetupRanges,            NOSTUB, (i,C(KartSetup),P(KartSetupRanges)), KartGetSetupRanges) \
    X(483, KART_GET_TYRE_STATE,                 KartGetTyreState,              NOSTUB, (i,P(KartTyreState),i), KartGetTyreState) \
    X(484, KART_RESET_TYRE_SET,                 KartResetTyreSet,              NOSTUB, (i,i),            KartResetTyreSet) \
    X(485, KART_SET_TYRE_STATE,                 KartSetTyreState,              NOSTUB, (i,i,cf),         KartSetTyreState) \
    X(486, KART_SET_STEER,                      KartSetSteer,                  NOSTUB, (i,f),            KartSetSteer) \
    X(487, KART_SET_THROTTLE,                   KartSetThrottle,               NOSTUB, (i,f),            KartSetThrottle) \
    X(488, KART_SET_BRAKE,                      KartSetBrake,                  NOSTUB, (i,f),            KartSetBrake) \
    X(489, KART_SET_FRONT_BRAKE,                KartSetFrontBrake,             NOSTUB, (i,f),            KartSetFrontBrake) \
    X(490, KART_SET_CLUTCH,                     KartSetClutch,                 NOSTUB, (i,f),            KartSetClutch) \
    X(491, KART_SHIFT_UP,                       KartShiftUp,                   NOSTUB, (i),              KartShiftUp) \
    X(492, KART_SHIFT_DOWN,                     KartShiftDown,                 NOSTUB, (i),              KartShiftDown) \
    X(493, KART_SELECT_GEAR,                    KartSelectGear,                NOSTUB, (i,i),            KartSelectGear) \
    X(494, KART_SET_BRAKE_BIAS,                 KartSetBrakeBias,              NOSTUB, (i,f),            KartSetBrakeBias) \
    X(495, KART_SET_RADIATOR,                   KartSetRadiator,               NOSTUB, (i,f),            KartSetRadiator) \
    X(496, KART_SET_WING_POSITION,              KartSetWingPosition,           NOSTUB, (i,f),            KartSetWingPosition) \
    X(497, KART_SET_LIFT_PUSH,                  KartSetLiftPush,               NOSTUB, (i,i,f),          KartSetLiftPush) \
    X(498, KART_SET_PUSH_START,                 KartSetPushStart,              NOSTUB, (i,i),            KartSetPushStart) \
    X(499, KART_SET_STARTER,                    KartSetStarter,                NOSTUB, (i,i),            KartSetStarter) \
    X(500, KART_SET_RAISE_ARM,                  KartSetRaiseArm,               NOSTUB, (i,i),            KartSetRaiseArm) \
    X(501, KART_SET_AIR_CHOKE,                  KartSetAirChoke,               NOSTUB, (i,i),            KartSetAirChoke) \
    X(502, KART_SET_RADIATOR_COVER,             KartSetRadiatorCover,          NOSTUB, (i,i),            KartSetRadiatorCover) \
    X(503, KART_SET_DRIVER_GESTURE,             KartSetDriverGesture,          NOSTUB, (i,i,i,f),        KartSetDriverGesture) \
    X(504, KART_GET_TELEMETRY,                  KartGetTelemetry,              NOSTUB, (i,P(KartTelemetry),i), KartGetTelemetry) \
    X(505, KART_SET_MOTION_HISTORY,             KartSetMotionHistory,          NOSTUB, (i,i,i,i),        KartSetMotionHistory) \
    X(506, KART_READ_DATA_IDS,                  KartReadDataIds,               NOSTUB, (s,s,t,t,t,t,t,t,t), KartReadDataIds) \
    X(507, KART_FILES_CHECKSUM,                 KartFilesChecksum,             NOSTUB, (pi,pi,pi,pi,pi,pi,pi,pi,pi,pi,pi,s,s,s,s,s,s,s,s,s), KartFilesChecksum) \
    X(508, KART_SET_AUTO_SHIFT,                 KartSetAutoShift,              NOSTUB, (i,i),            KartSetAutoShift) \
    X(509, KART_SET_BRAKE_HELP,                 KartSetBrakeHelp,              NOSTUB, (i,i),            KartSetBrakeHelp) \
    X(510, KART_SET_TRACTION_HELP,              KartSetTractionHelp,           NOSTUB, (i,i),            KartSetTractionHelp) \
    X(511, KART_SET_SPARE_AID,                  KartSetSpareAid,               NOSTUB, (i,i),            KartSetSpareAid) \
    X(512, KART_SET_AUTO_CLUTCH,                KartSetAutoClutch,             NOSTUB, (i,i),            KartSetAutoClutch) \
    X(513, KART_SET_SHIFT_HELP,                 KartSetShiftHelp,              NOSTUB, (i,i),            KartSetShiftHelp) \
    X(514, KART_SET_AUTO_IDLE,                  KartSetAutoIdle,               NOSTUB, (i,i),            KartSetAutoIdle) \
    X(515, KART_SET_FRESH_TYRES,                KartSetFreshTyres,             NOSTUB, (i,i),            KartSetFreshTyres) \
    X(516, KART_STANDALONE_LOAD,                KartStandaloneLoad,            NOSTUB, (pi,s,s,s,s,s,s,s,s,s), KartStandaloneLoad) \
    X(517, KART_STANDALONE_GET_SETUP,           KartStandaloneGetSetup,        NOSTUB, (i,P(KartSetup)), KartStandaloneGetSetup) \
    X(518, KART_STANDALONE_SET_SETUP,           KartStandaloneSetSetup,        NOSTUB, (i,P(KartTelemetry),C(KartStaticPoseInput),C(KartSetup)), KartStandaloneSetSetup) \
    X(519, KART_STANDALONE_GET_RANGES,          KartStandaloneGetRanges,       NOSTUB, (i,P(KartSetupRanges)), KartStandaloneGetRanges) \
    X(520, KART_STANDALONE_FREE,                KartStandaloneFree,            NOSTUB, (i),              KartStandaloneFree) \
    X(521, KART_REMOTE_CREATE,                  KartRemoteCreate,              NOSTUB, (pi,i,s,s,s,s,s,s,s,s,s,s), KartRemoteCreate) \
    X(522, KART_REMOTE_SET_STATE,               KartRemoteSetState,            NOSTUB, (i,C(RemoteVehicleState)), KartRemoteSetState) \
    X(523, KART_REMOTE_GET_STATE,               KartRemoteGetState,            NOSTUB, (i,P(RemoteVehicleState)), KartRemoteGetState) \
    X(524, KART_REMOTE_DESTROY,                 KartRemoteDestroy,             NOSTUB, (i),              KartRemoteDestroy) \
    X(525, KART_REMOTE_SET_SETUP,               KartRemoteSetSetup,            NOSTUB, (i,C(KartSetup)), KartRemoteSetSetup) \
    X(526, KART_REMOTE_GET_SETUP,               KartRemoteGetSetup,            NOSTUB, (i,P(KartSetup)), KartRemoteGetSetup) \
    X(527, KART_INFO_LOAD,                      KartInfoLoad,                  NOSTUB, (pi,s),            KartInfoLoad) \
    X(528, KART_INFO_FREE,                      KartInfoFree,                  NOSTUB, (i),              KartInfoFree) \
    X(529, KART_BODYWORK_INFO_LOAD,             KartBodyworkInfoLoad,          NOSTUB, (pi,s),            KartBodyworkInfoLoad) \
    X(530, KART_BODYWORK_INFO_FREE,             KartBodyworkInfoFree,          NOSTUB, (i),              KartBodyworkInfoFree) \
    X(531, KART_CHASSIS_INFO_LOAD,              KartChassisInfoLoad,           NOSTUB, (pi,s),            KartChassisInfoLoad) \
    X(532, KART_CHASSIS_INFO_FREE,              KartChassisInfoFree,           NOSTUB, (i),              KartChassisInfoFree) \
    X(533, KART_ENGINE_INFO_LOAD,               KartEngineInfoLoad,            NOSTUB, (pi,s),            KartEngineInfoLoad) \
    X(534, KART_ENGINE_INFO_FREE,               KartEngineInfoFree,            NOSTUB, (i),              KartEngineInfoFree) \
    X(535, KART_TYRE_SET_LOAD,                  KartTyreSetLoad,               NOSTUB, (pi,s),            KartTyreSetLoad) \
    X(536, KART_TYRE_SET_FREE,                  KartTyreSetFree,               NOSTUB, (i),              KartTyreSetFree) \
    X(537, KART_DRIVER_INFO_LOAD,               KartDriverInfoLoad,            NOSTUB, (pi,s),            KartDriverInfoLoad) \
    X(538, KART_DRIVER_INFO_FREE,               KartDriverInfoFree,            NOSTUB, (i),              KartDriverInfoFree) \
    X(539, KART_GEOM_INFO_LOAD,                 KartGeomInfoLoad,              NOSTUB, (pi,s,i),         KartGeomInfoLoad) \
    X(540, KART_GEOM_INFO_FREE,                 KartGeomInfoFree,              NOSTUB, (i),              KartGeomInfoFree) \
    X(541, KART_GET_NAMES,                      KartGetNames,                  NOSTUB, (i,i,t,t,t,t,t,t,t), KartGetNames) \
    X(542, KART_INFO_LOAD_SETUP,                KartInfoLoadSetup,             NOSTUB, (i,i,P(KartSetup),s), KartInfoLoadSetup) \
    X(543, KART_CREATE_RECORD,                  KartCreateRecord,              NOSTUB, (pi,i,i,i,i,i,i,i,i,i), KartCreateRecord) \
    X(544, KART_CREATE_REMOTE,                  KartCreateRemote,              NOSTUB, (pi,i,i,i,i,i,i,i,i,i,i,s), KartCreateRemote) \
    X(545, KART_LOGGER_START,                   KartLoggerStart,               NOSTUB, (i),              KartLoggerStart) \
    X(546, KART_LOGGER_GET,                     KartLoggerGet,                 NOSTUB, (i,P(KartLogSample),i), KartLoggerGet) \
    X(547, KART_LOGGER_COUNT,                   KartLoggerCount,               NOSTUB, (i,pi),           KartLoggerCount) \
    X(549, BIKE_CREATE,                         BikeCreate,                    STUB,   (pi,i,s,s,s,s,i,i,i), BikeCreate) \
    X(550, BIKE_SET_TRACK_LINE,                 BikeSetTrackLine,              STUB,   (i,i),            BikeSetTrackLine) \
    X(551, BIKE_DESTROY,                        BikeDestroy,                   STUB,   (i),              BikeDestroy) \
    X(552, BIKE_DISABLE,                        BikeDisable,                   STUB,   (i),              BikeDisable) \
    X(553, BIKE_LOAD_SETUP,                     BikeLoadSetup,                 STUB,   (i,P(BikeSetup),s), BikeLoadSetup) \
    X(554, BIKE_SAVE_SETUP,                     BikeSaveSetup,                 STUB,   (i,C(BikeSetup),s), BikeSaveSetup) \
    X(555, BIKE_SET_SETUP,                      BikeSetSetup,                  STUB,   (i,C(BikeSetup)), BikeSetSetup) \
    X(556, BIKE_GET_SETUP,                      BikeGetSetup,                  STUB,   (i,P(BikeSetup)), BikeGetSetup) \
    X(557, BIKE_APPLY_SETUP,                    BikeApplySetup,                STUB,   (i,C(BikeSetup)), BikeApplySetup) \
    X(558, BIKE_GET_SETUP_RANGES,               BikeGetSetupRanges,            STUB,   (i,C(BikeSetup),P(BikeSetupRanges)), BikeGetSetupRanges) \
    X(559, BIKE_GET_STATE,                      BikeGetState,                  STUB,   (i,P(BikeStateInfo),i,i), BikeGetState) \
    X(560, BIKE_RESET_TYRE_SETS,                BikeResetTyreSets,             STUB,   (i,i,i),          BikeResetTyreSets) \
    X(561, BIKE_SET_TYRE_WEAR,                  BikeSetTyreWear,               STUB,   (i,i,cf,i,cf),    BikeSetTyreWear) \
    X(562, BIKE_CLEAR_OFF_TRACK,                BikeClearOffTrack,             NOSTUB, (i),              BikeClearOffTrack) \
    X(563, BIKE_SET_LEAN,                       BikeSetLean,                   STUB,   (i,f),            BikeSetLean) \
    X(564, BIKE_SET_THROTTLE,                   BikeSetThrottle,               STUB,   (i,f),            BikeSetThrottle) \
    X(565, BIKE_SET_FRONT_BRAKE,                BikeSetFrontBrake,             STUB,   (i,f),            BikeSetFrontBrake) \
    X(566, BIKE_SET_CLUTCH,                     BikeSetClutch,                 STUB,   (i,f),            BikeSetClutch) \
    X(567, BIKE_SHIFT_UP,                       BikeShiftUp,                   STUB,   (i),              BikeShiftUp) \
    X(568, BIKE_SHIFT_DOWN,                     BikeShiftDown,                 STUB,   (i),              BikeShiftDown) \
    X(569, BIKE_SET_SHIFT_PRELOAD,              BikeSetShiftPreload,           STUB,   (i,i),            BikeSetShiftPreload) \
    X(570, BIKE_SET_REAR_BRAKE,                 BikeSetRearBrake,              STUB,   (i,f),            BikeSetRearBrake) \
    X(571, BIKE_SET_RIDER_LATERAL,              BikeSetRiderLateral,           STUB,   (i,f),            BikeSetRiderLateral) \
    X(572, BIKE_SET_RIDER_FORE,                 BikeSetRiderFore,              STUB,   (i,f),            BikeSetRiderFore) \
    X(573, BIKE_REQUEST_DAB,                    BikeRequestDab,                NOSTUB, (i),              BikeRequestDab) \
    X(574, BIKE_SET_RIDING_STYLE,               BikeSetRidingStyle,            NOSTUB, (i,i),            BikeSetRidingStyle) \
    X(575, BIKE_SET_LOW_SPEED,                  BikeSetLowSpeed,               STUB,   (i,i,f),          BikeSetLowSpeed) \
    X(576, BIKE_TOGGLE_PIT_LIMITER,             BikeTogglePitLimiter,          STUB,   (i,f),            BikeTogglePitLimiter) \
    X(577, BIKE_TOGGLE_LAUNCH_CONTROL,          BikeToggleLaunchControl,       STUB,   (i),              BikeToggleLaunchControl) \
    X(578, BIKE_SELECT_ENGINE_MAP,              BikeSelectEngineMap,           STUB,   (i,i),            BikeSelectEngineMap) \
    X(579, BIKE_CYCLE_ECU_PAGE,                 BikeCycleEcuPage,              STUB,   (i),              BikeCycleEcuPage) \
    X(580, BIKE_CHANGE_ECU_SETTING,             BikeChangeEcuSetting,          STUB,   (i,i),            BikeChangeEcuSetting) \
    X(581, BIKE_SET_STARTER,                    BikeSetStarter,                STUB,   (i,i),            BikeSetStarter) \
    X(582, BIKE_RIDER_GESTURE,                  BikeRiderGesture,              STUB,   (i,i,i,f),        BikeRiderGesture) \
    X(583, BIKE_PLACE,                          BikePlace,                     STUB,   (i,f,f,f,f),      BikePlace) \
    X(584, BIKE_RESPAWN,                        BikeRespawn,                   STUB,   (i,f,f,f,f),      BikeRespawn) \
    X(585, BIKE_RESPAWN_HELD,                   BikeRespawnHeld,               STUB,   (i,f,f,f,f,i),    BikeRespawnHeld) \
    X(586, BIKE_GET_TELEMETRY,                  BikeGetTelemetry,              STUB,   (i,P(BikeTelemetry),i), BikeGetTelemetry) \
    X(587, BIKE_SET_RIDER_ANIMATION,            BikeSetRiderAnimation,         STUB,   (i,i,i,i),        BikeSetRiderAnimation) \
    X(588, BIKE_READ_DATA_IDS,                  BikeReadDataIds,               STUB,   (s,t,t),          BikeReadDataIds) \
    X(589, BIKE_FILES_CHECKSUM,                 BikeFilesChecksum,             STUB,   (pi,pi,pi,pi,s,s,s), BikeFilesChecksum) \
    X(590, BIKE_STATE_CHECKSUM_OP,              BikeStateChecksumOp,           NOSTUB, (i,pi),           BikeStateChecksumOp) \
    X(591, BIKE_SET_STEER_OPTION,               BikeSetSteerOption,            NOSTUB, (i,i),            BikeSetSteerOption) \
    X(592, BIKE_SET_AUTO_SHIFT,                 BikeSetAutoShift,              STUB,   (i,i),            BikeSetAutoShift) \
    X(593, BIKE_SET_BRAKE_HELP,                 BikeSetBrakeHelp,              STUB,   (i,i),            BikeSetBrakeHelp) \
    X(594, BIKE_SET_THROTTLE_HELP,              BikeSetThrottleHelp,           STUB,   (i,i),            BikeSetThrottleHelp) \
    X(595, BIKE_SET_WHEELING_HELP,              BikeSetWheelingHelp,           STUB,   (i,i),            BikeSetWheelingHelp) \
    X(596, BIKE_SET_RIDER_FORE_LIMIT,           BikeSetRiderForeLimit,         STUB,   (i,i),            BikeSetRiderForeLimit) \
    X(597, BIKE_SET_AUTO_RIDER_LEAN,            BikeSetAutoRiderLean,          STUB,   (i,i),            BikeSetAutoRiderLean) \
    X(598, BIKE_SET_AUTO_DAB,                   BikeSetAutoDab,                STUB,   (i,i),            BikeSetAutoDab) \
    X(599, BIKE_SET_RIDER_SIT_DOWN,             BikeSetRiderSitDown,           NOSTUB, (i,i),            BikeSetRiderSitDown) \
    X(600, BIKE_SET_STEER_ASSIST,               BikeSetSteerAssist,            STUB,   (i,i,f),          BikeSetSteerAssist) \
    X(601, BIKE_SET_SLIDE_ASSIST,               BikeSetSlideAssist,            STUB,   (i,i,f),          BikeSetSlideAssist) \
    X(602, BIKE_SET_AUTO_CLUTCH,                BikeSetAutoClutch,             STUB,   (i,i),            BikeSetAutoClutch) \
    X(603, BIKE_SET_SHIFT_HELP,                 BikeSetShiftHelp,              STUB,   (i,i),            BikeSetShiftHelp) \
    X(604, BIKE_SET_RESPAWN_OPTION,             BikeSetRespawnOption,          STUB,   (i,i),            BikeSetRespawnOption) \
    X(605, BIKE_SET_STEER_MODE,                 BikeSetSteerMode,              STUB,   (i,i),            BikeSetSteerMode) \
    X(606, BIKE_SET_STEER_TORQUE,               BikeSetSteerTorque,            STUB,   (i,f),            BikeSetSteerTorque) \
    X(607, BIKE_SET_STEER_ANGLE,                BikeSetSteerAngle,             STUB,   (i,f),            BikeSetSteerAngle) \
    X(608, BIKE_STANDALONE_LOAD,                BikeStandaloneLoad,            STUB,   (pi,s,s),         BikeStandaloneLoad) \
    X(609, BIKE_STANDALONE_GET_SETUP,           BikeStandaloneGetSetup,        STUB,   (i,P(BikeSetup)), BikeStandaloneGetSetup) \
    X(610, BIKE_STANDALONE_SET_SETUP,           BikeStandaloneSetSetup,        STUB,   (i,C(BikeSetup),pf,pf), BikeStandaloneSetSetup) \
    X(611, BIKE_STANDALONE_GEOMETRY,            BikeStandaloneGeometry,        STUB,   (i,P(BikeTelemetry),C(BikePoseInput),C(BikeSetup)), BikeStandaloneGeometry) \
    X(612, BIKE_STANDALONE_GET_RANGES,          BikeStandaloneGetRanges,       STUB,   (i,P(BikeSetupRanges)), BikeStandaloneGetRanges) \
    X(613, BIKE_STANDALONE_FREE,                BikeStandaloneFree,            STUB,   (i),              BikeStandaloneFree) \
    X(614, BIKE_QUERY_CORNER_SPEED,             BikeQueryCornerSpeed,          STUB,   (i,pf,f,f),       BikeQueryCornerSpeed) \
    X(615, BIKE_QUERY_PEDAL_DEMAND,             BikeQueryPedalDemand,          STUB,   (i,pf,f,f),       BikeQueryPedalDemand) \
    X(616, BIKE_QUERY_BRAKING_SPEED,            BikeQueryBrakingSpeed,         STUB,   (i,pf,f,f),       BikeQueryBrakingSpeed) \
    X(617, BIKE_QUERY_FORK_FORCE,               BikeQueryForkForce,            STUB,   (i,f,pf,pf),      BikeQueryForkForce) \
    X(618, BIKE_QUERY_FRONT_DAMPER,             BikeQueryFrontDamper,          STUB,   (i,f,pf),         BikeQueryFrontDamper) \
    X(619, BIKE_QUERY_REAR_DAMPER,              BikeQueryRearDamper,           STUB,   (i,f,pf),         BikeQueryRearDamper) \
    X(620, BIKE_QUERY_STEER_CURVE,              BikeQuerySteerCurve,           STUB,   (i,f,pf),         BikeQuerySteerCurve) \
    X(621, BIKE_REMOTE_CREATE,                  BikeRemoteCreate,              STUB,   (pi,i,s,s,s,s),   BikeRemoteCreate) \
    X(622, BIKE_REMOTE_SET_STATE,               BikeRemoteSetState,            STUB,   (i,C(RemoteBikeState)), BikeRemoteSetState) \
    X(623, BIKE_REMOTE_GET_STATE,               BikeRemoteGetState,            STUB,   (i,P(RemoteBikeState)), BikeRemoteGetState) \
    X(624, BIKE_REMOTE_DESTROY,                 BikeRemoteDestroy,             STUB,   (i),              BikeRemoteDestroy) \
    X(625, BIKE_REMOTE_SET_SETUP,               BikeRemoteSetSetup,            STUB,   (i,C(BikeSetup)), BikeRemoteSetSetup) \
    X(626, BIKE_REMOTE_GET_SETUP,               BikeRemoteGetSetup,            STUB,   (i,P(BikeSetup)), BikeRemoteGetSetup) \
    X(627, BIKE_REMOTE_QUERY,                   BikeRemoteQuery,               NOSTUB, (i,pi),           BikeRemoteQuery) \
    X(628, BIKE_REMOTE_SET_MODE,                BikeRemoteSetMode,             NOSTUB, (i,i),            BikeRemoteSetMode) \
    X(629, BIKE_INFO_LOAD,                      BikeInfoLoad,                  STUB,   (pi,s),           BikeInfoLoad) \
    X(630, BIKE_INFO_FREE,                      BikeInfoFree,                  STUB,   (i),              BikeInfoFree) \
    X(631, BIKE_TYRE_SET_LOAD,                  BikeTyreSetLoad,               STUB,   (pi,s),           BikeTyreSetLoad) \
    X(632, BIKE_TYRE_SET_FREE,                  BikeTyreSetFree,               STUB,   (i),              BikeTyreSetFree) \
    X(633, BIKE_RIDER_INFO_LOAD,                BikeRiderInfoLoad,             STUB,   (pi,s),           BikeRiderInfoLoad) \
    X(634, BIKE_RIDER_INFO_FREE,                BikeRiderInfoFree,             STUB,   (i),              BikeRiderInfoFree) \
    X(635, BIKE_GET_NAMES,                      BikeGetNames,                  STUB,   (i,t,t),          BikeGetNames) \
    X(636, BIKE_CREATE_RECORD,                  BikeCreateRecord,              STUB,   (pi,i,i),         BikeCreateRecord) \
    X(637, BIKE_CREATE_REMOTE,                  BikeCreateRemote,              STUB,   (pi,i,i,i,i,s),   BikeCreateRemote) \
    X(638, BIKE_LOGGER_START,                   BikeLoggerStart,               NOSTUB, (i),              BikeLoggerStart) \
    X(639, BIKE_LOGGER_GET,                     BikeLoggerGet,                 NOSTUB, (i,P(BikeLogSample),i), BikeLoggerGet) \
    X(640, BIKE_LOGGER_COUNT,                   BikeLoggerCount,               NOSTUB, (i,pi),           BikeLoggerCount) \
    X(641, BIKE_LOGGER_SAVE,                    BikeLoggerSave,                NOSTUB, (i,s),            BikeLoggerSave) \
    X(642, SND_SET_MASTER_VOLUME,               SndSetMasterVolume,            STUB,   (f),              SndSetMasterVolume) \
    X(643, SYS_INIT_AUDIO,                      SysInitAudio,                  STUB,   (i,i,i),          SysInitAudio) \
    X(644, SND_VOICE_PLAY,                      SndVoicePlay,                  STUB,   (i),              SndVoicePlay) \
    X(645, SND_VOICE_SET_GAIN,                  SndVoiceSetGain,               STUB,   (i,f),            SndVoiceSetGain) \
    X(646, SND_VOICE_SET_LOOP,                  SndVoiceSetLoop,               STUB,   (i,i),            SndVoiceSetLoop) \
    X(647, SND_VOICE_SET_MIN_DISTANCE,          SndVoiceSetMinDistance,        STUB,   (i,f),            SndVoiceSetMinDistance) \
    X(648, SND_VOICE_SET_ROLLOFF,               SndVoiceSetRolloff,            STUB,   (i,f),            SndVoiceSetRolloff) \
    X(649, SND_VOICE_SET_SAMPLE,                SndVoiceSetSample,             STUB,   (i,i),            SndVoiceSetSample) \
    X(650, SND_VOICE_SET_PITCH,                 SndVoiceSetPitch,              STUB,   (i,f),            SndVoiceSetPitch) \
    X(651, SND_VOICE_SET_POS,                   SndVoiceSetPos,                STUB,   (i,f,f,f),        SndVoiceSetPos) \
    X(652, SND_VOICE_SET_VEL,                   SndVoiceSetVel,                STUB,   (i,f,f,f),        SndVoiceSetVel) \
    X(653, SND_VOICE_IS_PLAYING,                SndVoiceIsPlaying,             STUB,   (i),              SndVoiceIsPlaying) \
    X(654, SND_VOICE_STOP,                      SndVoiceStop,                  STUB,   (i),              SndVoiceStop) \
    X(655, SND_CREATE_VOICES,                   SndCreateVoices,               STUB,   (i,pi),           SndCreateVoices) \
    X(656, SND_DELETE_VOICES,                   SndDeleteVoices,               STUB,   (i,ci),           SndDeleteVoices) \
    X(657, SND_CREATE_SAMPLES,                  SndCreateSamples,              STUB,   (i,pi),           SndCreateSamples) \
    X(658, SND_DELETE_SAMPLES,                  SndDeleteSamples,              STUB,   (i,ci),           SndDeleteSamples) \
    X(659, SND_LOAD_WAV,                        SndLoadWav,                    STUB,   (s,i,i),          SndLoadWav) \
    X(660, SND_LOAD_WAV_DATA,                   SndLoadWavData,                STUB,   (s,pi),           SndLoadWavData) \
    X(661, SND_FREE_WAV_DATA,                   SndFreeWavData,                STUB,   (i),              SndFreeWavData) \
    X(662, SND_SAMPLE_FROM_WAV_DATA,            SndSampleFromWavData,          STUB,   (i,i,i),          SndSampleFromWavData) \
    X(663, SND_SET_LISTENER_POS,                SndSetListenerPos,             STUB,   (f,f,f),          SndSetListenerPos) \
    X(664, SND_SET_LISTENER_ORIENT,             SndSetListenerOrient,          STUB,   (f,f,f,f,f,f),    SndSetListenerOrient) \
    X(665, SND_SET_LISTENER_VEL,                SndSetListenerVel,             STUB,   (f,f,f),          SndSetListenerVel) \
    X(666, SND_LOAD_SOURCE_SET,                 SndLoadSourceSet,              STUB,   (pi,s,s),         SndLoadSourceSet) \
    X(667, SND_FREE_SOURCE_SET,                 SndFreeSourceSet,              STUB,   (i),              SndFreeSourceSet) \
    X(668, SND_SOURCE_SET_PLAY,                 SndSourceSetPlay,              STUB,   (i),              SndSourceSetPlay) \
    X(669, SND_SOURCE_SET_STOP,                 SndSourceSetStop,              STUB,   (i),              SndSourceSetStop) \
    X(670, SND_LOAD_ENVIRONMENTS,               SndLoadEnvironments,           STUB,   (s),              SndLoadEnvironments) \
    X(671, SND_FREE_ENVIRONMENTS,               SndFreeEnvironments,           STUB,   (),               SndFreeEnvironments) \
    X(672, VID_OPEN,                            VidOpen,                       STUB,   (pi,s),           EcVidOpen<VidOpen>) \
    X(673, VID_PLAY,                            VidPlay,                       STUB,   (i),              VidPlay) \
    X(674, VID_STOP,                            VidStop,                       STUB,   (i),              VidStop) \
    X(675, VID_SET_VOLUME,                      VidSetVolume,                  STUB,   (i,f),            VidSetVolume) \
    X(676, VID_IS_PLAYING,                      VidIsPlaying,                  STUB,   (i),              VidIsPlaying) \
    X(677, VID_CLOSE,                           VidClose,                      STUB,   (i),              VidClose) \
    X(678, IPL_LOAD_ALL,                        IplLoadAll,                    STUB,   (s),              IplLoadAll) \
    X(679, INP_SET_INACTIVE,                    InpSetInactive,                STUB,   (i),              InpSetInactive) \
    X(680, INP_STORE_AXIS_CALIBRATION,          InpStoreAxisCalibration,       STUB,   (),               InpStoreAxisCalibration) \
    X(681, INP_GET_JOYSTICK_NAME,               InpGetJoystickName,            STUB,   (i,t),            InpGetJoystickName) \
    X(682, INP_GET_JOYSTICK_AXIS_COUNT,         InpGetJoystickAxisCount,       STUB,   (i,pi),           InpGetJoystickAxisCount) \
    X(683, INP_GET_JOYSTICK_AXIS_NAME,          InpGetJoystickAxisName,        STUB,   (i,i,t),          InpGetJoystickAxisName) \
    X(684, INP_GET_JOYSTICK_AXIS_RAW,           InpGetJoystickAxisRaw,         STUB,   (i,i,pi),         InpGetJoystickAxisRaw) \
    X(685, INP_GET_JOYSTICK_AXIS_RANGE,         InpGetJoystickAxisRange,       STUB,   (i,i,pi,pi),      InpGetJoystickAxisRange) \
    X(686, INP_RESET_AXIS_RANGES,               InpResetAxisRanges,            STUB,   (),               InpResetAxisRanges) \
    X(687, INP_WIDEN_AXIS_RANGES,               InpWidenAxisRanges,            STUB,   (),               InpWidenAxisRanges) \
    X(688, INP_BEGIN_CALIBRATION,               InpBeginCalibration,           STUB,   (),               InpBeginCalibration) \
    X(689, INP_CANCEL_CALIBRATION,              InpCancelCalibration,          STUB,   (),               InpCancelCalibration) \
    X(690, INP_COMMIT_CALIBRATION,              InpCommitCalibration,          STUB,   (),               InpCommitCalibration) \
    X(691, INP_GET_JOYSTICK_COUNT,              InpGetJoystickCount,           STUB,   (pi),             InpGetJoystickCount) \
    X(692, INP_SAVE_CALIBRATION,                InpSaveCalibration,            STUB,   (s),              InpSaveCalibration) \
    X(693, INP_LOAD_CALIBRATION,                InpLoadCalibration,            STUB,   (s),              InpLoadCalibration) \
    X(694, INP_WAS_KEY_PRESSED,                 InpWasKeyPressed,              STUB,   (i),              InpWasKeyPressed) \
    X(695, INP_IS_KEY_DOWN,                     InpIsKeyDown,                  STUB,   (i),              InpIsKeyDown) \
    X(696, INP_GET_MOUSE_LOOK,                  InpGetMouseLook,               STUB,   (pf,pf,pi),       InpGetMouseLook) \
    X(697, INP_SET_MOUSE_SENSITIVITY,           InpSetMouseSensitivity,        STUB,   (i),              InpSetMouseSensitivity) \
    X(698, INP_SET_MOUSE_DEADZONE,              InpSetMouseDeadzone,           STUB,   (f),              InpSetMouseDeadzone) \
    X(699, INP_SET_MOUSE_LINEARITY,             InpSetMouseLinearity,          STUB,   (f),              InpSetMouseLinearity) \
    X(700, INP_SET_MOUSE_SMOOTH,                InpSetMouseSmooth,             STUB,   (f),              InpSetMouseSmooth) \
    X(701, INP_ENABLE_MOUSE_LOOK,               InpEnableMouseLook,            STUB,   (i),              InpEnableMouseLook) \
    X(702, INP_RECENTER_MOUSE_LOOK,             InpRecenterMouseLook,          STUB,   (),               InpRecenterMouseLook) \
    X(703, INP_GET_MOUSE_DELTA,                 InpGetMouseDelta,              STUB,   (pf,pf),          InpGetMouseDelta) \
    X(704, INP_IS_CURSOR_STILL,                 InpIsCursorStill,              STUB,   (pi),             InpIsCursorStill) \
    X(705, HTR_GET_FREE_TRACK_POSE,             HtrGetFreeTrackPose,           STUB,   (pf,pf),          HtrGetFreeTrackPose) \
    X(706, HTR_GET_KINECT_POSE,                 HtrGetKinectPose,              STUB,   (pf,pf),          HtrGetKinectPose) \
    X(707, HTR_GET_TRACK_IR_POSE,               HtrGetTrackIRPose,             STUB,   (pf,pf),          HtrGetTrackIRPose) \
    X(708, SYS_VR_GET_HEAD_POSE,                SysVrGetHeadPose,              STUB,   (pf,pf),          SysVrGetHeadPose) \
    X(709, SYS_VR_RECENTER,                     SysVrRecenter,                 STUB,   (),               SysVrRecenter) \
    X(710, SYS_VR_FREEZE_POSE,                  SysVrFreezePose,               STUB,   (i),              SysVrFreezePose) \
    X(711, INP_CREATE_CONTROL,                  InpCreateControl,              STUB,   (pi,s,i,i),       InpCreateControl) \
    X(712, INP_CREATE_ANON_CONTROL,             InpCreateAnonControl,          STUB,   (pi),             InpCreateAnonControl) \
    X(713, INP_DELETE_CONTROL,                  InpDeleteControl,              STUB,   (i),              InpDeleteControl) \
    X(714, INP_GET_CONTROL_VALUE,               InpGetControlValue,            STUB,   (i,pf),           InpGetControlValue) \
    X(715, INP_GET_CONTROL_INPUT_VALUE,         InpGetControlInputValue,       STUB,   (i,pf),           InpGetControlInputValue) \
    X(716, FFB_PREPARE_CONSTANT,                FfbPrepareConstant,            STUB,   (i,i),            FfbPrepareConstant) \
    X(717, FFB_CLEAR,                           FfbClear,                      STUB,   (i),              FfbClear) \
    X(718, FFB_PLAY,                            FfbPlay,                       STUB,   (i),              FfbPlay) \
    X(719, FFB_PAUSE,                           FfbPause,                      STUB,   (i),              FfbPause) \
    X(720, FFB_SET_FORCE,                       FfbSetForce,                   STUB,   (i,cf),           FfbSetForce) \
    X(721, FFB_IS_SUPPORTED,                    FfbIsSupported,                STUB,   (i,i,pi),         FfbIsSupported) \
    X(722, INP_START_CAPTURE,                   InpStartCapture,               STUB,   (i),              InpStartCapture) \
    X(723, INP_POLL_CAPTURE,                    InpPollCapture,                STUB,   (i,C(uint8_t)),   InpPollCapture) \
    X(724, INP_GET_CONTROL_DESC,                InpGetControlDesc,             STUB,   (i,P(BindingDesc)), InpGetControlDesc) \
    X(725, INP_SET_CONTROL_DESC,                InpSetControlDesc,             STUB,   (i,C(BindingDesc)), InpSetControlDesc) \
    X(726, INP_BINDINGS_EQUAL,                  InpBindingsEqual,              STUB,   (i,i),            InpBindingsEqual) \
    X(727, INP_LOAD_BINDINGS,                   InpLoadBindings,               STUB,   (s),              InpLoadBindings) \
    X(728, INP_SAVE_BINDINGS,                   InpSaveBindings,               STUB,   (s),              InpSaveBindings) \
    X(729, INP_COPY_CONTROL,                    InpCopyControl,                STUB,   (i,i),            InpCopyControl) \
    X(730, INP_RESET_CONTROL,                   InpResetControl,               STUB,   (i),              InpResetControl) \
    X(731, INP_SET_CONTROL_FORCE_FEEDBACK,      InpSetControlForceFeedback,    STUB,   (i,i,f,f,f),      InpSetControlForceFeedback) \
    X(732, INP_GET_CONTROL_FORCE_FEEDBACK,      InpGetControlForceFeedback,    STUB,   (i,pi,pf,pf,pf),  InpGetControlForceFeedback) \
    X(733, FFB_SET_RUMBLE_MODE,                 FfbSetRumbleMode,              NOSTUB, (i,i),            FfbSetRumbleMode) \
    X(734, FFB_ADD_RUMBLE,                      FfbAddRumble,                  NOSTUB, (i,f,f,f,f),      FfbAddRumble) \
    X(735, INP_SET_CONTROL_LINEARITY,           InpSetControlLinearity,        STUB,   (i,f),            InpSetControlLinearity) \
    X(736, INP_GET_CONTROL_LINEARITY,           InpGetControlLinearity,        STUB,   (i,pf),           InpGetControlLinearity) \
    X(737, INP_SET_CONTROL_DEADZONE,            InpSetControlDeadzone,         STUB,   (i,f),            InpSetControlDeadzone) \
    X(738, INP_GET_CONTROL_DEADZONE,            InpGetControlDeadzone,         STUB,   (i,pf),           InpGetControlDeadzone) \
    X(739, INP_SET_CONTROL_GAIN,                InpSetControlGain,             STUB,   (i,f),            InpSetControlGain) \
    X(740, INP_GET_CONTROL_GAIN,                InpGetControlGain,             STUB,   (i,pf),           InpGetControlGain) \
    X(741, INP_SET_CONTROL_SMOOTHING,           InpSetControlSmoothing,        STUB,   (i,i,f,f),        InpSetControlSmoothing) \
    X(742, INP_GET_CONTROL_SMOOTHING,           InpGetControlSmoothing,        STUB,   (i,pi,pf,pf),     InpGetControlSmoothing) \
    X(743, INP_GET_CONTROL_AXIS,                InpGetControlAxis,             STUB,   (i,pf),           InpGetControlAxis) \
    X(744, FFB_QUEUE_LEDS,                      FfbQueueLeds,                  NOSTUB, (i,f,f,f),        FfbQueueLeds) \
    X(745, INP_LOAD_PROFILES,                   InpLoadProfiles,               STUB,   (s,f),            InpLoadProfiles) \
    X(746, INP_GET_PROFILE_COUNT,               InpGetProfileCount,            STUB,   (pi),             InpGetProfileCount) \
    X(747, INP_GET_PROFILE_NAME,                InpGetProfileName,             STUB,   (i,t),            InpGetProfileName) \
    X(748, INP_APPLY_PROFILE,                   InpApplyProfile,               STUB,   (i,ci,i,pi,pi),   InpApplyProfile) \
    X(749, INP_PROFILE_DIFFERS,                 InpProfileDiffers,             STUB,   (i,ci,i,cf),      InpProfileDiffers) \
    X(750, INP_ADD_PROFILE_CUSTOM_KEY,          InpAddProfileCustomKey,        STUB,   (s,i),            InpAddProfileCustomKey) \
    X(751, INP_GET_PROFILE_CUSTOM_VALUES,       InpGetProfileCustomValues,     STUB,   (i,pf),           InpGetProfileCustomValues) \
    X(753, VFS_LIST_OPEN,                       VfsListOpen,                   STUB,   (pi,s,s,P(VfsListEntry)), VfsListOpen) \
    X(754, VFS_LIST_NEXT,                       VfsListNext,                   STUB,   (i,P(VfsListEntry)), VfsListNext) \
    X(755, VFS_LIST_CLOSE,                      VfsListClose,                  STUB,   (i),              VfsListClose) \
    X(757, NET_SERVER_START,                    NetServerStart,                STUB,   (s,i,s,i,s,i,i,i,i,s,cv,i,i,s,i,s,s,s,cv,i), EcNetServerStart) \
    X(758, NET_SERVER_SET_STATE_SCHEMA,         NetServerSetStateSchema,       STUB,   (cf,cf,ci,cf,i),  NetServerSetStateSchema) \
    X(759, NET_SERVER_SET_WORLD_DATA,           NetServerSetWorldData,         STUB,   (i,v,i,i,i,i,i,i,i), (EcNetSetWorldData<NetServerSetWorldData, PhyTrackGetGridPointer>)) \
    X(760, NET_SERVER_GET_WORLD_TILE,           NetServerGetWorldTile,         STUB,   (i,P(uint8_t*)),  NetServerGetWorldTile) \
    X(761, NET_STOP_SERVER,                     NetStopServer,                 STUB,   (),               NetStopServer) \
    X(762, NET_SERVER_CHANGE_WORLD,             NetServerChangeWorld,          STUB,   (cv,i),           NetServerChangeWorld) \
    X(763, NET_GET_STATE,                       NetGetState,                   NOSTUB, (pi,pi,pi,pi),    NetGetState) \
    X(764, NET_SERVER_GET_SERVER_DATA,          NetServerGetServerData,        STUB,   (v),              NetServerGetServerData) \
    X(765, NET_SERVER_GET_SERVER_INFO,          NetServerGetServerInfo,        NOSTUB, (v),              NetServerGetServerInfo) \
    X(766, NET_SERVER_GET_OPTION,               NetServerGetOption,            STUB,   (pi),             NetServerGetOption) \
    X(767, NET_SERVER_GET_PEER_DATA,            NetServerGetPeerData,          STUB,   (i,v),            NetServerGetPeerData) \
    X(768, NET_SERVER_SET_PEER_DATA,            NetServerSetPeerData,          STUB,   (i,cv,i),         NetServerSetPeerData) \
    X(769, NET_SERVER_GET_PEER_INFO,            NetServerGetPeerInfo,          STUB,   (i,v),            NetServerGetPeerInfo) \
    X(770, NET_SERVER_SET_PEER_INFO,            NetServerSetPeerInfo,          STUB,   (i,cv,i),         NetServerSetPeerInfo) \
    X(771, NET_SERVER_SCHEDULE_CHECK,           NetServerScheduleCheck,        NOSTUB, (i,i,i),          NetServerScheduleCheck) \
    X(772, NET_SERVER_COUNT_CHECK_BUFFERS,      NetServerCountCheckBuffers,    STUB,   (i,pi),           NetServerCountCheckBuffers) \
    X(773, NET_SERVER_GET_CHECK_BUFFER,         NetServerGetCheckBuffer,       STUB,   (i,i,v,pi),       NetServerGetCheckBuffer) \
    X(774, NET_SERVER_QUEUE_CHECK_BUFFER,       NetServerQueueCheckBuffer,     STUB,   (cv,i),           NetServerQueueCheckBuffer) \
    X(775, NET_SERVER_QUEUE_ADMIN_BUFFER,       NetServerQueueAdminBuffer,     STUB,   (cv,i),           NetServerQueueAdminBuffer) \
    X(776, NET_SERVER_SET_SERVER_DATA,          NetServerSetServerData,        STUB,   (cv,i),           NetServerSetServerData) \
    X(777, NET_SERVER_SET_SERVER_INFO,          NetServerSetServerInfo,        STUB,   (cv,i),           NetServerSetServerInfo) \
    X(778, NET_SERVER_SET_HOST_DATA,            NetServerSetHostData,          STUB,   (cv,i),           NetServerSetHostData) \
    X(779, NET_SERVER_BROADCAST_GAME_MESSAGE,   NetServerBroadcastGameMessage, STUB,   (i,i,cv,i),       NetServerBroadcastGameMessage) \
    X(780, NET_SERVER_SEND_GAME_MESSAGE,        NetServerSendGameMessage,      STUB,   (i,i,i,cv,i),     NetServerSendGameMessage) \
    X(781, MST_SEND_TO_MASTERS,                 MstSendToMasters,              STUB,   (cv,i),           MstSendToMasters) \
    X(782, NET_SERVER_GET_ENTITY,               NetServerGetEntity,            STUB,   (i,pi,pi,P(uint8_t),v,pf,pf), NetServerGetEntity) \
    X(783, NET_SERVER_SET_ENTITY_STATE,         NetServerSetEntityState,       STUB,   (i,i,c,cv),       NetServerSetEntityState) \
    X(784, NET_SERVER_GET_ENTITY_DATA,          NetServerGetEntityData,        STUB,   (i,pi,v),         NetServerGetEntityData) \
    X(785, NET_SERVER_ALLOC_ENTITY,             NetServerAllocEntity,          STUB,   (pi,i),           NetServerAllocEntity) \
    X(786, NET_SERVER_DESTROY_ENTITY,           NetServerDestroyEntity,        STUB,   (i),              NetServerDestroyEntity) \
    X(787, NET_SERVER_SET_ENTITY_OPTION,        NetServerSetEntityOption,      NOSTUB, (i),              NetServerSetEntityOption) \
    X(788, NET_SERVER_GET_ADMIN_COMMAND,        NetServerGetAdminCommand,      STUB,   (i,pi,v),         NetServerGetAdminCommand) \
    X(789, NET_SERVER_GET_PEER_DATA_MSG,        NetServerGetPeerDataMsg,       STUB,   (i,pi,pi,v),      NetServerGetPeerDataMsg) \
    X(790, NET_SERVER_SEND_CHAT_INFO,           NetServerSendChatInfo,         STUB,   (s,i),            NetServerSendChatInfo) \
    X(791, NET_SERVER_GET_POLL,                 NetServerGetPoll,              STUB,   (pi,pi,pi,pi,v),  NetServerGetPoll) \
    X(792, NET_SERVER_SET_PEER_VOTE,            NetServerSetPeerVote,          STUB,   (i,i,i),          NetServerSetPeerVote) \
    X(793, NET_SERVER_EJECT_OR_BAN,             NetServerEjectOrBan,           STUB,   (i,i),            NetServerEjectOrBan) \
    X(794, NET_SERVER_GRANT_ADMIN,              NetServerGrantAdmin,           STUB,   (i),              NetServerGrantAdmin) \
    X(795, MST_ENABLE_HOSTING,                  MstEnableHosting,              STUB,   (),               MstEnableHosting) \
    X(796, NET_SERVER_GET_NAME,                 NetServerGetName,              STUB,   (t),              NetServerGetName) \
    X(797, LIVE_OPEN,                           LiveOpen,                      STUB,   (i,i,s),          LiveOpen) \
    X(798, LIVE_GET_STATE,                      LiveGetState,                  STUB,   (pi,pi),          LiveGetState) \
    X(799, LIVE_SEND,                           LiveSend,                      STUB,   (cv,i),           LiveSend) \
    X(800, LIVE_SEND_PERIODIC,                  LiveSendPeriodic,              STUB,   (cv,i),           LiveSendPeriodic) \
    X(801, NET_ADMIN_OPEN,                      NetAdminOpen,                  STUB,   (i,s),            (EcNetAdminOpen<NetAdminOpen, SysConsoleCallback>)) \
    X(802, NET_SERVER_START_LOCAL,              NetServerStartLocal,           NOSTUB, (s,i,s,i,cv,i,i), EcNetServerStartLocal) \
    X(803, NET_SERVER_GET_GAME_MESSAGE,         NetServerGetGameMessage,       NOSTUB, (pi,pi,v),        NetServerGetGameMessage) \
    X(804, NET_SERVER_SEND_DATA,                NetServerSendData,             NOSTUB, (i,cv,i),         NetServerSendData) \
    X(805, NET_CLIENT_SEND_CHAT,                NetClientSendChat,             STUB,   (s,i),            NetClientSendChat) \
    X(806, NET_CLIENT_START,                    NetClientStart,                STUB,   (C(uint8_t),C(uint8_t),cv,i,s,i), EcNetClientStart) \
    X(807, NET_CLIENT_ENTER,                    NetClientEnter,                STUB,   (),               NetClientEnter) \
    X(808, NET_CLIENT_SET_STATE_SCHEMA,         NetClientSetStateSchema,       STUB,   (cf,cf,ci,cf,i),  NetClientSetStateSchema) \
    X(809, NET_CLIENT_SET_WORLD_DATA,           NetClientSetWorldData,         STUB,   (i,v,i,i,i,i,i,i,i), (EcNetSetWorldData<NetClientSetWorldData, PhyTrackGetGridPointer>)) \
    X(810, NET_CLIENT_GET_WORLD_TILE,           NetClientGetWorldTile,         STUB,   (i,P(uint8_t*)),  NetClientGetWorldTile) \
    X(811, NET_CLIENT_GET_STATE,                NetClientGetState,             STUB,   (pi,pi,pi,pi),    NetClientGetState) \
    X(812, NET_CLIENT_GET_SERVER_DATA,          NetClientGetServerData,        STUB,   (v),              NetClientGetServerData) \
    X(813, NET_CLIENT_GET_SLOT,                 NetClientGetSlot,              STUB,   (pi),             NetClientGetSlot) \
    X(814, NET_CLIENT_GET_PRIVILEGES,           NetClientGetPrivileges,        STUB,   (pi),             NetClientGetPrivileges) \
    X(815, NET_CLIENT_SEND_SERVER_RESTART,      NetClientSendServerRestart,    STUB,   (cv,i),           NetClientSendServerRestart) \
    X(816, NET_CLIENT_SET_DATA,                 NetClientSetData,              STUB,   (cv,i),           NetClientSetData) \
    X(817, NET_SET_PAUSED,                      NetSetPaused,                  STUB,   (i),              NetSetPaused) \
    X(818, NET_IS_PAUSED,                       NetIsPaused,                   STUB,   (),               NetIsPaused) \
    X(819, NET_CLIENT_DISCONNECT,               NetClientDisconnect,           STUB,   (),               NetClientDisconnect) \
    X(820, NET_CLIENT_SET_VIEWPOINT,            NetClientSetViewpoint,         STUB,   (i,cf,cf),        NetClientSetViewpoint) \
    X(821, NET_CLIENT_SEND_EJECT_REQUEST,       NetClientSendEjectRequest,     STUB,   (i,i),            NetClientSendEjectRequest) \
    X(822, NET_CLIENT_SEND_BOSS_MESSAGE,        NetClientSendBossMessage,      STUB,   (i,cv,i),         NetClientSendBossMessage) \
    X(823, NET_CLIENT_SEND_DATA,                NetClientSendData,             STUB,   (i,cv,i,i),       NetClientSendData) \
    X(824, MOD_GET_CHAT_MESSAGE,                ModGetChatMessage,             STUB,   (i,pi,pi,t),      ModGetChatMessage) \
    X(825, MOD_GET_DATA_MESSAGE,                ModGetDataMessage,             STUB,   (i,pi,pi,pi,P(uint8_t)), ModGetDataMessage) \
    X(826, NET_CLIENT_GET_CLIENT_DATA,          NetClientGetClientData,        STUB,   (i,v),            NetClientGetClientData) \
    X(827, NET_CLIENT_GET_OWN_DATA,             NetClientGetOwnData,           STUB,   (v),              NetClientGetOwnData) \
    X(828, NET_CLIENT_SET_ENTERING_DATA,        NetClientSetEnteringData,      STUB,   (cv,i),           NetClientSetEnteringData) \
    X(829, NET_CLIENT_SET_CHECK_ANSWER,         NetClientSetCheckAnswer,       NOSTUB, (i),              NetClientSetCheckAnswer) \
    X(830, NET_CLIENT_QUEUE_CHECK_BUFFER,       NetClientQueueCheckBuffer,     STUB,   (cv,i),           NetClientQueueCheckBuffer) \
    X(831, NET_CLIENT_COUNT_CHECK_BUFFERS,      NetClientCountCheckBuffers,    STUB,   (pi),             NetClientCountCheckBuffers) \
    X(832, NET_CLIENT_GET_CHECK_BUFFER,         NetClientGetCheckBuffer,       STUB,   (i,v,pi),         NetClientGetCheckBuffer) \
    X(833, NET_CLIENT_COUNT_ADMIN_BUFFERS,      NetClientCountAdminBuffers,    STUB,   (pi),             NetClientCountAdminBuffers) \
    X(834, NET_CLIENT_GET_ADMIN_BUFFER,         NetClientGetAdminBuffer,       STUB,   (i,v,pi),         NetClientGetAdminBuffer) \
    X(835, NET_CLIENT_SEND_CHANGE_REQUEST,      NetClientSendChangeRequest,    STUB,   (cv,i),           NetClientSendChangeRequest) \
    X(836, NET_CLIENT_GET_GAME_MESSAGE,         NetClientGetGameMessage,       STUB,   (pi,pi,v),        NetClientGetGameMessage) \
    X(837, NET_CLIENT_GET_SERVER_NAME,          NetClientGetServerName,        STUB,   (t),              NetClientGetServerName) \
    X(838, NET_CLIENT_GET_PING,                 NetClientGetPing,              STUB,   (i,pi),           NetClientGetPing) \
    X(839, NET_CLIENT_GET_ENTITY,               NetClientGetEntity,            STUB,   (i,pi,pi,P(uint8_t),v,pf,pf), NetClientGetEntity) \
    X(840, NET_CLIENT_GET_ENTITY_DATA,          NetClientGetEntityData,        STUB,   (i,pi,v),         NetClientGetEntityData) \
    X(841, NET_CLIENT_SET_OWN_ENTITY,           NetClientSetOwnEntity,         STUB,   (i,i,c,cv),       NetClientSetOwnEntity) \
    X(842, NET_CLIENT_SEND_ENTERING_INFO,       NetClientSendEnteringInfo,     STUB,   (i,i,cv),         NetClientSendEnteringInfo) \
    X(843, NET_CLIENT_GET_SERVER_VALUE,         NetClientGetServerValue,       NOSTUB, (pi),             NetClientGetServerValue) \
    X(844, NET_CLIENT_SEND_POLL_CREATE,         NetClientSendPollCreate,       STUB,   (i,i,i,cv,i),     NetClientSendPollCreate) \
    X(845, NET_CLIENT_SEND_VOTE,                NetClientSendVote,             STUB,   (i),              NetClientSendVote) \
    X(846, NET_CLIENT_GET_POLL_VOTES,           NetClientGetPollVotes,         STUB,   (pi,pi),          NetClientGetPollVotes) \
    X(847, NET_CLIENT_GET_POLL_STATE,           NetClientGetPollState,         STUB,   (pi,pi),          NetClientGetPollState) \
    X(848, NET_CLIENT_GET_POLL,                 NetClientGetPoll,              STUB,   (i,pi,pi,pi,v),   NetClientGetPoll) \
    X(849, NET_CLIENT_GET_POLL_RESULT,          NetClientGetPollResult,        STUB,   (i,pi,pi,pi),     NetClientGetPollResult) \
    X(850, NET_CLIENT_GET_TICK_REMAINDER,       NetClientGetTickRemainder,     STUB,   (pi),             NetClientGetTickRemainder) \
    X(851, NET_CLIENT_GET_TICK_CORRECTION,      NetClientGetTickCorrection,    STUB,   (pi),             NetClientGetTickCorrection) \
    X(852, NET_CLIENT_ABORT_MISMATCH,           NetClientAbortMismatch,        STUB,   (),               NetClientAbortMismatch) \
    X(853, LAN_OPEN,                            LanOpen,                       STUB,   (),               LanOpen) \
    X(854, LAN_START_SEARCH,                    LanStartSearch,                STUB,   (),               LanStartSearch) \
    X(855, LAN_IS_SEARCHING,                    LanIsSearching,                STUB,   (),               LanIsSearching) \
    X(856, LAN_CLOSE,                           LanClose,                      STUB,   (),               LanClose) \
    X(857, LAN_GET_SERVERS,                     LanGetServers,                 STUB,   (i,P(ServerListEntry),i,pi), LanGetServers) \
    X(858, MST_ADD_SERVER,                      MstAddServer,                  STUB,   (s),              MstAddServer) \
    X(859, MST_START_LIST,                      MstStartList,                  STUB,   (),               MstStartList) \
    X(862, MST_REQUEST_LIST,                    MstRequestList,                STUB,   (i),              MstRequestList) \
    X(863, MST_IS_LISTING,                      MstIsListing,                  STUB,   (),               MstIsListing) \
    X(864, MST_GET_SERVERS,                     MstGetServers,                 STUB,   (i,P(ServerListEntry),i,pi), MstGetServers) \
    X(868, NET_ADDRESS_EQUALS,                  NetAddressEquals,              STUB,   (P(uint8_t),s),   NetAddressEquals) \
    X(869, TRN_CREATE,                          TrnCreate,                     STUB,   (pi,i,ci,cf,i),   TrnCreate) \
    X(870, TRN_FREE,                            TrnFree,                       STUB,   (i),              TrnFree) \
    X(871, TRN_GET_SAMPLE,                      TrnGetSample,                  STUB,   (i,v,f),          TrnGetSample) \
    X(872, TRN_ADD_SAMPLE,                      TrnAddSample,                  STUB,   (i,cv,f),         TrnAddSample) \
    X(873, TRN_RESET,                           TrnReset,                      STUB,   (i),              TrnReset) \
    X(874, TRN_LOAD,                            TrnLoad,                       STUB,   (i,s,s,i,v,i),    TrnLoad) \
    X(875, TRN_READ_HEADER,                     TrnReadHeader,                 STUB,   (s,s,i,v,i),      TrnReadHeader) \
    X(876, TRN_SAVE,                            TrnSave,                       STUB,   (i,s,s,i,cv,i),   TrnSave) \
    X(877, REC_CREATE,                          RecCreate,                     STUB,   (pi,s,i),         RecCreate) \
    X(878, REC_ADD_CHANNEL,                     RecAddChannel,                 STUB,   (i,i,i,i,i),      RecAddChannel) \
    X(879, REC_ADD_STATE_CHANNEL,               RecAddStateChannel,            STUB,   (i,i,ci,cf,i,i),  RecAddStateChannel) \
    X(880, REC_ADD_GRID_CHANNEL,                RecAddGridChannel,             STUB,   (i,i,i,i,i,i,i,i), RecAddGridChannel) \
    X(881, REC_ALLOC_FRAMES,                    RecAllocFrames,                STUB,   (i,i),            EcRecAllocFrames<RecAllocFrames>) \
    X(882, REC_DESTROY,                         RecDestroy,                    STUB,   (i),              RecDestroy) \
    X(883, REC_PUT_ARRAY,                       RecPutArray,                   STUB,   (i,i,i,cv),       RecPutArray) \
    X(884, REC_GET_ARRAY,                       RecGetArray,                   STUB,   (i,i,pi,v),       RecGetArray) \
    X(885, REC_PUT_SPARSE,                      RecPutSparse,                  STUB,   (i,i,i,cv),       RecPutSparse) \
    X(886, REC_GET_SPARSE,                      RecGetSparse,                  STUB,   (i,i,i,v),        RecGetSparse) \
    X(887, REC_COUNT_SPARSE,                    RecCountSparse,                STUB,   (i,i,pi),         RecCountSparse) \
    X(888, REC_GET_NTH_SPARSE,                  RecGetNthSparse,               STUB,   (i,i,i,pi,v),     RecGetNthSparse) \
    X(889, REC_PUT_GRID,                        RecPutGrid,                    STUB,   (i,i,i,cv,C(uint8_t)), RecPutGrid) \
    X(890, REC_GET_GRID,                        RecGetGrid,                    STUB,   (i,i,i,P(uint8_t*),P(uint8_t*)), RecGetGrid) \
    X(891, REC_PUT_STATE,                       RecPutState,                   STUB,   (i,i,i,c,cv),     RecPutState) \
    X(892, REC_GET_STATE,                       RecGetState,                   STUB,   (i,i,i,pi,v),     RecGetState) \
    X(893, REC_GET_STATE_INFO,                  RecGetStateInfo,               STUB,   (i,i,i,pi,pi),    RecGetStateInfo) \
    X(894, REC_ADD_MARK,                        RecAddMark,                    STUB,   (i,pi,i,i,i,i),   RecAddMark) \
    X(895, REC_CLOSE_MARK,                      RecCloseMark,                  STUB,   (i,i,i,i,i,i),    RecCloseMark) \
    X(896, REC_GET_MARK,                        RecGetMark,                    STUB,   (i,i,pi,pi,pi,pi,pi), RecGetMark) \
    X(897, REC_COUNT_MARKS,                     RecCountMarks,                 STUB,   (i,pi,i,i,i,i),   RecCountMarks) \
    X(898, REC_FIND_MARK,                       RecFindMark,                   STUB,   (i,pi,i,i,i,i,i), RecFindMark) \
    X(899, REC_GET_CLOCK,                       RecGetClock,                   STUB,   (i,pi,pi),        RecGetClock) \
    X(900, REC_END_FRAME,                       RecEndFrame,                   STUB,   (i),              RecEndFrame) \
    X(901, REC_SEEK,                            RecSeek,                       STUB,   (i,i),            RecSeek) \
    X(902, REC_LOAD,                            RecLoad,                       STUB,   (pi,s,s,i,v,i),   RecLoad) \
    X(903, REC_SAVE,                            RecSave,                       STUB,   (i,s,i,i,cv,i),   RecSave) \
    X(904, REC_READ_HEADER,                     RecReadHeader,                 STUB,   (s,s,i,v,i,pi,pi), RecReadHeader) \
    X(905, PLG_LOAD_ALL,                        PlgLoadAll,                    STUB,   (s,s,i,s),        PlgLoadAll) \
    X(906, PLG_SEND_EVENT_INIT,                 PlgSendEventInit,              STUB,   (v,i),            PlgSendEventInit) \
    X(907, PLG_SEND_EVENT_DEINIT,               PlgSendEventDeinit,            STUB,   (),               PlgSendEventDeinit) \
    X(908, PLG_SEND_RUN_INIT,                   PlgSendRunInit,                STUB,   (v,i),            PlgSendRunInit) \
    X(909, PLG_SEND_RUN_DEINIT,                 PlgSendRunDeinit,              STUB,   (),               PlgSendRunDeinit) \
    X(910, PLG_SEND_RUN_START,                  PlgSendRunStart,               STUB,   (),               PlgSendRunStart) \
    X(911, PLG_SEND_RUN_STOP,                   PlgSendRunStop,                STUB,   (),               PlgSendRunStop) \
    X(912, PLG_SEND_RUN_LAP,                    PlgSendRunLap,                 STUB,   (v,i),            PlgSendRunLap) \
    X(913, PLG_SEND_RUN_SPLIT,                  PlgSendRunSplit,               STUB,   (v,i),            PlgSendRunSplit) \
    X(914, PLG_SEND_RUN_TELEMETRY,              PlgSendRunTelemetry,           STUB,   (i,v,i,f,f),      PlgSendRunTelemetry) \
    X(915, PLG_SEND_RACE_EVENT,                 PlgSendRaceEvent,              STUB,   (v,i),            PlgSendRaceEvent) \
    X(916, PLG_SEND_RACE_DEINIT,                PlgSendRaceDeinit,             STUB,   (),               PlgSendRaceDeinit) \
    X(917, PLG_SEND_RACE_ADD_ENTRY,             PlgSendRaceAddEntry,           STUB,   (v,i),            PlgSendRaceAddEntry) \
    X(918, PLG_SEND_RACE_REMOVE_ENTRY,          PlgSendRaceRemoveEntry,        STUB,   (v,i),            PlgSendRaceRemoveEntry) \
    X(919, PLG_SEND_RACE_SESSION,               PlgSendRaceSession,            STUB,   (v,i),            PlgSendRaceSession) \
    X(920, PLG_SEND_RACE_SESSION_STATE,         PlgSendRaceSessionState,       STUB,   (v,i),            PlgSendRaceSessionState) \
    X(921, PLG_SEND_RACE_LAP,                   PlgSendRaceLap,                STUB,   (v,i),            PlgSendRaceLap) \
    X(922, PLG_SEND_RACE_SPLIT,                 PlgSendRaceSplit,              STUB,   (v,i),            PlgSendRaceSplit) \
    X(923, PLG_SEND_RACE_SPEED,                 PlgSendRaceSpeed,              STUB,   (v,i),            PlgSendRaceSpeed) \
    X(925, PLG_SEND_RACE_COMMUNICATION,         PlgSendRaceCommunication,      STUB,   (v,i),            PlgSendRaceCommunication) \
    X(926, PLG_SEND_RACE_CLASSIFICATION,        PlgSendRaceClassification,     STUB,   (v,i,v,i),        PlgSendRaceClassification) \
    X(927, PLG_SEND_RACE_TRACK_POSITION,        PlgSendRaceTrackPosition,      STUB,   (i,v,i),          PlgSendRaceTrackPosition) \
    X(928, PLG_SEND_RACE_VEHICLE_DATA,          PlgSendRaceVehicleData,        STUB,   (v,i),            PlgSendRaceVehicleData) \
    X(929, PLG_DRAW,                            PlgDraw,                       STUB,   (i),              PlgDraw) \
    X(930, PLG_SEND_TRACK_CENTERLINE,           PlgSendTrackCenterline,        STUB,   (i,v,v),          PlgSendTrackCenterline) \
    X(931, PLG_ASK_SPECTATE_VEHICLES,           PlgAskSpectateVehicles,        STUB,   (i,v,i,pi),       PlgAskSpectateVehicles) \
    X(932, PLG_ASK_SPECTATE_CAMERAS,            PlgAskSpectateCameras,         STUB,   (i,v,i,pi),       PlgAskSpectateCameras) \
    X(933, MOD_GET_VEHICLE_TICK,                ModGetVehicleTick,             STUB,   (pi,pi,pi,pi),    ModGetVehicleTick)
// clang-format on

constexpr int ENGINE_OPCODE_COUNT = 934;
