// Paint files (PNT): the textures that re-paint a bike, helmet or suit model.
// Here the check the game's paint catalogues run on each file: that it is a
// complete paint file, and the name of the model it is made for.
#pragma once

// Size of the model name a paint file's header holds.
constexpr int MDL_PAINT_NAME_SIZE = 100;

// Checks the paint file at path (read through the file system): "PNT" and a
// zero byte, the 100-byte model name, an int32 entry count, then per entry a
// 100-byte name, two int32, 16 bytes, an int32 data size and that many bytes.
// 0 with the model name in name (MDL_PAINT_NAME_SIZE bytes, always
// terminated) when the file is complete; 1 with name untouched when it is
// missing, its magic differs, a count or size is negative or it ends early;
// 2, name untouched, when it could not be opened once archives are read no
// more (the start's inflate limit): the file may well be sound, only large.
int MdlGetPaintModel(char* name, const char* path);

// A texture of width x height whose 32-bit pixels fit an int.
bool MdlTexSizeFits(int width, int height);
