// Files of the changing ground layers (groove "GRV", marbles "MRB", wetness
// "WET", ruts "DFM"): a 4-byte magic, a few int32 header values and the
// int32 cells, little-endian. Read through the file system, written whole
// through a temporary that replaces the old file.
#pragma once

#include <cstdint>

// An open layer file between its header and its cells.
struct SrfCellFile {
    int handle; // file-system handle, 0 when closed
    int size;   // bytes of the whole file
    int32_t header[3];
};

// Opens path through the file system and reads the magic (4 bytes, compared
// whole) and headerCount (1..3) header values; 0, or 1 (closed) when the file
// is missing, shorter than its header or of another magic.
int SrfCellFileOpen(SrfCellFile* file, const char* path, const char* magic, int headerCount);

// Reads the cells that follow the header into cells; 0, or 1 (cells
// untouched) unless exactly count cells remain in the file.
int SrfCellFileReadCells(SrfCellFile* file, int32_t* cells, int count);

void SrfCellFileClose(SrfCellFile* file);

// Writes magic, headerCount header values and count cells to path (through
// the platform resolver); the old file is replaced only once the new one is
// complete. 0, or 1 when it cannot be written.
int SrfCellFileWrite(const char* path, const char* magic, const int32_t* header, int headerCount, const int32_t* cells,
                     int count);
