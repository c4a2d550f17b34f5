// The shared setup-file skeleton of karts and cars.
#include "engine/vehicles/veh_setup_file.h"

#include "engine/core/file_replace.h"
#include "engine/core/vfs.h"

#include <cstring>
#include <vector>

namespace {

// Builds the value byte by byte, so neither alignment nor the host's byte order matters: 01 02 00
// 00 gives 513. The unsigned casts keep the shift by 24 out of the sign bit.
int32_t GetLe32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void PutLe32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// With 10 fields and a trailer this is 38 + 40 + 4 + 499 + 4 = 585 bytes.
int MaxSize(const VehSetupFileLayout* l)
{
    return VEH_SETUP_HEADER + 4 * l->count + 4 + VEH_SETUP_MAX_NOTES + (l->trailer ? 4 : 0);
}

// The count limit keeps the loops inside the fields array. The pointers in it are not checked, so
// the first count of them must be set.
bool LayoutValid(const VehSetupFileLayout* l)
{
    return l && l->id && l->notes && l->count >= 0 && l->count <= VEH_SETUP_MAX_FIELDS;
}

} // namespace

int VehSetupFileRead(const VehSetupFileLayout* l, const char* path)
{
    if (!LayoutValid(l) || !path || !path[0])
        return 1;
    // One byte beyond the largest file tells a padded one apart.
    std::vector<uint8_t> data(static_cast<size_t>(MaxSize(l)) + 1);
    int h = 0;
    if (VfsOpen(&h, path) != 0)
        return 1;
    const int size = VfsRead(h, static_cast<int>(data.size()), data.data());
    VfsClose(h);
    const int notesAt = VEH_SETUP_HEADER + 4 * l->count;
    // The length test comes first, so the header and the notes length are taken from bytes that
    // were really read.
    if (size < notesAt + 4 || static_cast<uint32_t>(GetLe32(data.data())) != l->magic ||
        (data[4] | data[5] << 8) != l->version)
        return 1;
    // The extra zero byte ends an id that fills all 32 bytes. Bytes after a terminator do not
    // count in the comparison.
    char id[VEH_SETUP_ID_SIZE + 1] = {};
    std::memcpy(id, data.data() + 6, VEH_SETUP_ID_SIZE);
    if (std::strncmp(id, l->id, VEH_SETUP_ID_SIZE) != 0)
        return 1;
    const int32_t n = GetLe32(data.data() + notesAt);
    // A file cut short, padded or written for another gear count is refused:
    // read on, its fields would land in the wrong items.
    if (n < 0 || n > VEH_SETUP_MAX_NOTES || size != notesAt + 4 + n + (l->trailer ? 4 : 0))
        return 1;
    // Storing starts only after the last check, so a refused file leaves the current setup as it
    // was.
    for (int i = 0; i < l->count; i++)
        *l->fields[i] = GetLe32(data.data() + VEH_SETUP_HEADER + 4 * i);
    std::memcpy(l->notes, data.data() + notesAt + 4, static_cast<size_t>(n));
    // With 499 bytes of notes this writes index 499, hence the 500-byte buffer.
    l->notes[n] = 0;
    if (l->trailer)
        *l->trailer = GetLe32(data.data() + notesAt + 4 + n);
    return 0;
}

int VehSetupFileWrite(const VehSetupFileLayout* l, const char* path)
{
    if (!LayoutValid(l) || !path || !path[0])
        return 1;
    std::vector<uint8_t> data(static_cast<size_t>(MaxSize(l)));
    PutLe32(data.data(), l->magic);
    data[4] = static_cast<uint8_t>(l->version & 0xFF);
    data[5] = static_cast<uint8_t>(l->version >> 8);
    // Copies all 32 bytes whatever the text's length, so id must point to a whole field and not to
    // a shorter string.
    std::memcpy(data.data() + 6, l->id, VEH_SETUP_ID_SIZE);
    for (int i = 0; i < l->count; i++)
        PutLe32(data.data() + VEH_SETUP_HEADER + 4 * i, static_cast<uint32_t>(*l->fields[i]));
    // Notes without a terminator inside the record still stop at 499 bytes.
    const int n = static_cast<int>(strnlen(l->notes, VEH_SETUP_MAX_NOTES));
    // With 10 fields the notes length sits at 78 and the notes at 82; 5 bytes of notes put the
    // trailer at 87 and end the file at 91.
    const int notesAt = VEH_SETUP_HEADER + 4 * l->count;
    PutLe32(data.data() + notesAt, static_cast<uint32_t>(n));
    std::memcpy(data.data() + notesAt + 4, l->notes, static_cast<size_t>(n));
    size_t size = static_cast<size_t>(notesAt + 4 + n);
    if (l->trailer) {
        PutLe32(data.data() + size, static_cast<uint32_t>(*l->trailer));
        size += 4;
    }
    FileReplace replace;
    if (FileReplaceBegin(&replace, path) != 0)
        return 1;
    // Only the bytes in use are written, not the whole buffer, because the reader insists on the
    // exact length.
    if (std::fwrite(data.data(), 1, size, replace.file) != size) {
        FileReplaceAbort(&replace);
        return 1;
    }
    return FileReplaceCommit(&replace);
}
