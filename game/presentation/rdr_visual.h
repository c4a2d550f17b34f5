// The lifecycle of a visual instance: building it from the bike's files or
// from what the catalogue read ahead, its per-frame update and sounds,
// hiding, the sound listener, stands placed from the catalogue, and its
// release.
#pragma once

#include "engine/core/maths.h"
#include "game/presentation/bike_models.h"
#include "game/presentation/dashboard_data.h"
#include "game/shell/model_descs.h"
#include "interface/bike_records.h"

// Builds gfx (zeroed first) from "<root>bikes\<folder>\gfx.cfg" and its
// sfx.cfg; names may be null or unknown; flags are BgfxCreateFlags. Missing
// files leave their handles 0. Always 0.
int BgfxCreateBike(BikeGfx* gfx, int bikeIndex, const char* bikePaint, const char* riderModel, const char* helmet,
                   const char* helmetPaint, const char* riderPaint, const char* animSet, int flags);
// Builds gfx (zeroed first) from the catalogue's preloaded descriptions,
// opening no file: no cockpit and no paints. 1 (gfx all zeros) when the
// preload states do not allow the flags, else 0.
int RdrCreateSlotVisual(BikeGfx* gfx, int bikeIndex, const char* riderModel, const char* helmet, const char* animSet,
                        int flags);
// The bike's preloaded sounds into gfx. 1 when the catalogue holds none.
int RdrBindSounds(BikeGfx* gfx, int bikeIndex);
// Builds stand (zeroed first) from the stand's preloaded resources, casting
// into owner's shadows. 1 when the stand is not preloaded.
int RdrCreateStandFromCatalog(BikeGfx* owner, StandModel* stand, int standIndex);
// One drawn frame: cockpit mode 0 outside, 1 onboard, 2 onboard without the
// rider; dash may be null when no cockpit is drawn; weather 0 clear, 1
// cloudy, 2 rain; view is the onboard camera's view id. 0.
int RdrUpdate(BikeGfx* gfx, const BikeTelemetry* tel, int cockpitMode, const DashboardData* dash, int weather,
              int view);
// The frame's sounds; 1 unless they are loaded and playing.
int RdrUpdateSounds(BikeGfx* gfx, const BikeTelemetry* tel, int cockpitMode);
// Hides the parts until RdrClearHidden and the next update; sounds go on. 0.
int RdrHide(BikeGfx* gfx);
int RdrClearHidden(BikeGfx* gfx);
// Sets the gains (1 + each offset); 0 when started, 1 when no sounds are
// loaded or they already play.
int RdrStartSounds(BikeGfx* gfx, float volumeOffset, float brakeVolumeOffset);
// 0 when stopped; 1 when no sounds are loaded or none play.
int RdrStopSounds(BikeGfx* gfx);
// Deletes everything the instance holds and zeroes the record, so freeing
// it again, or a record never built, deletes nothing. 0.
int RdrFree(BikeGfx* gfx);
// The 3D listener at the camera's pose with its velocity. 0.
int RdrSetListener(const Mat4* camera, const Vec3* velocity);
// Places and shows the stand pair unless it is parked. 0.
int RdrPlaceStand(StandModel* stand, const Mat4* standPose, const Mat4* frontPose);
// Alpha of both sets' parts (ghosts). 0.
int RdrSetAlpha(BikeGfx* gfx, float alpha);
int RdrSetPartsAlpha(BgfxParts* parts, float alpha);

// Which of the eight tyre sound pairs a wheel on surface class with that
// wetness uses; -1 none (classes outside 0..9).
int RdrTyreSurfacePair(int surfaceClass, float wetness);

// Builds a whole part set, bike and rider, from the preloaded descriptions.
// 0.
int RdrBuildPartsFromCatalog(BikeGfx* owner, BgfxParts* parts, const BikeModelDesc* bike, const TyreModelDesc* tyre,
                             const char* riderModel, const char* helmet, const char* animSet, int flags);
// The texture frame step that shows a wheel's spin (rad/s): 0, 1 or 2.
int RdrBlurStep(float spin);
// The tread's wear step 0..3 from its three bands.
int RdrWearStep(const float wear[3]);
// The rider's animation state 0..15 that a gesture kind 0..31 plays; 0
// (nothing) for kinds without a track.
int RdrAnimStateOf(int gestureKind);
// Poses the rider of one part set (nothing unless riderLoaded); visibility 2
// hides rider and helmet and leaves the rest. Sets owner's knee contacts. 0.
int RdrPoseRider(BikeGfx* owner, BgfxParts* parts, const BikeTelemetry* tel, int weather, int visibility);
// Poses one part set from the telemetry; weather as RdrUpdate. 0.
int RdrPose(BikeGfx* owner, BgfxParts* parts, const BikeTelemetry* tel, int weather);
