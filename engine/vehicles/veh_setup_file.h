// The setup files of karts and cars share one skeleton: a 32-bit magic, a
// 16-bit version, the vehicle's 32-byte id field, the setup's ints in the
// vehicle's own order, the notes length and bytes, and for some vehicles one
// further int. Little-endian throughout, no padding; the file holds no gear
// count, so the caller's field list decides the length it must have.
#pragma once

#include <cstdint>

enum {
    VEH_SETUP_ID_SIZE = 32,
    VEH_SETUP_HEADER = 38, // magic, version, id
    VEH_SETUP_MAX_NOTES = 499,
    VEH_SETUP_MAX_FIELDS = 128,
};

// One setup file's shape: the ints in file order, the notes buffer (at least
// 500 bytes) and the trailing int (null: the file has none).
struct VehSetupFileLayout {
    uint32_t magic;
    uint16_t version;
    const char* id; // the vehicle's 32-byte id field
    int32_t* fields[VEH_SETUP_MAX_FIELDS];
    int count;
    char* notes;
    int32_t* trailer;
};

// Reads the file at path whole through the file layer into the layout's
// fields, notes and trailer: 0. 1 with nothing stored for an empty path, a
// file that cannot be opened, another magic, version or id (compared as text
// within its field, case-sensitively), a notes length outside 0..499, or a
// file not exactly as long as the layout and its notes.
int VehSetupFileRead(const VehSetupFileLayout* layout, const char* path);

// Writes the layout's values to path through a whole-file replacement, the
// notes cut to 499 bytes: 0, or 1 when it cannot be written (an older file
// then stays whole).
int VehSetupFileWrite(const VehSetupFileLayout* layout, const char* path);
