// Link markers: while the [debug] "links" setting is on, each link the model
// loaders create gets four small primitives showing where it is anchored on
// its model and where the pose wants to pull it, and the pose moves them in
// place of driving the link. Records live in one module-wide array that only
// grows; a record is found by its (instance, link) pair.
#pragma once

#include "engine/core/maths.h"

// One link's markers.
struct Attachment {
    int model;      // engine instance carrying the link
    int link;       // 1-based link index on that instance
    int node;       // 1-based index of the link's reference node
    Vec3 anchorPos; // in the node's coordinates
    Vec3 anchorDir; // in the node's coordinates
    int hasDir;     // 1 when a direction longer than 0.1 was given
    int markers[4]; // anchor sphere, anchor box, target sphere, target box
};

enum {
    BGFX_MARKER_ANCHOR_SPHERE,
    BGFX_MARKER_ANCHOR_BOX,
    BGFX_MARKER_TARGET_SPHERE,
    BGFX_MARKER_TARGET_BOX,
};

// Marker colours, ARGB.
constexpr int BGFX_MARKER_ANCHOR_COLOUR = static_cast<int>(0xff00ffffu); // cyan
constexpr int BGFX_MARKER_TARGET_COLOUR = static_cast<int>(0xffff00ffu); // magenta

// Adds the markers of link `link` of `instance`, anchored at pos (and along
// dir, which may be null) in the coordinates of node `nodeName`. 1 when the
// instance or the link is 0, or the array cannot grow.
int BgfxAddAttachment(int instance, int link, const char* nodeName, const Vec3* pos, const Vec3* dir);
// Deletes the markers of the first record of the pair and removes it,
// keeping the order of the others. 0 also when there is none.
int BgfxRemoveAttachments(int instance, int link);
// Moves the pair's markers: the anchor ones to the link's anchor as its
// node now stands, the target ones to target (along targetDir, may be null;
// a zero direction hides the target box).
int BgfxUpdateAttachment(int instance, int link, const Vec3* target, const Vec3* targetDir);
int BgfxShowAttachments(int instance, int link);
int BgfxHideAttachments(int instance, int link);

// The array as it stands: records in order, count and room.
int BgfxAttachmentCount();
int BgfxAttachmentCapacity();
// Null when index is outside 0..count-1.
const Attachment* BgfxGetAttachment(int index);
// Frees the array without touching the markers (their instances go with the
// scene): for the end of the run and fresh starts in tests.
void BgfxFreeAttachments();
