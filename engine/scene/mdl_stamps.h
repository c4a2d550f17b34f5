// Editable textures ("W_" names): the game stamps pictures and frame files
// into the working pixel copy (race numbers, plates, growing dirt) and brings
// back parts of the clean base copy. Positions are picture coordinates (x
// right, y down from the top); both copies store their rows bottom-up. Every
// successful operation marks the texture changed for the next upload.
// Operations take the instance handle and the 1-based material slot whose
// texture they change; 1 for a missing instance or slot, a texture that is
// not editable, an unknown stamp or a stamp of the other kind.
#pragma once

#include "engine/scene/mdl_records.h"

#include <cstdint>

enum StampKind {
    STAMP_IMAGE = 0,
    STAMP_FRAMES = 1,
};

// An image (frames frameWidth wide, 0 = the whole width) or a ".spr" frame
// file; out the new 0-based stamp number, -1 on failure.
int MdlTexAddStamp(int handle, int slot, const char* path, int frameWidth, int* outStamp);
int MdlTexRestoreRect(int handle, int slot, int x, int y, int stamp);
int MdlTexStampOverBase(int handle, int slot, int x, int y, int stamp, int frame, int blend);
int MdlTexStampOverBaseAlpha(int handle, int slot, int x, int y, int stamp, int frame, int blend);
int MdlTexStampCopy(int handle, int slot, int x, int y, int stamp, int frame);
int MdlTexStampOver(int handle, int slot, int x, int y, int stamp, int frame, int blend);
int MdlTexStampFrame(int handle, int slot, int stamp, float fraction);
int MdlTexStampFrameOver(int handle, int slot, int stamp, float fraction, int blend);
int MdlTexStampFrameOverBase(int handle, int slot, int stamp, float fraction, int blend);
int MdlTexStampFrameOverBaseAlpha(int handle, int slot, int stamp, float fraction, int blend);
int MdlTexFill(int handle, int slot, int value);
int MdlTexCopyRect(int handle, int slot, int x, int y, int width, int height);

// Checks the records of a frame file after its count word: true when they
// are exactly count records, each within the bytes.
bool MdlStampFramesValid(const uint8_t* records, int64_t size, int32_t count);
