// The checked reads of the message buffer: the first bytes pick a sequence
// of reads, the rest is the message they walk.
#include "engine/core/bin_buffer.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t ops[16];
    for (uint8_t& op : ops)
        op = FuzzTakeByte(&data, &size);
    BinBuffer b;
    BufReaderInit(&b, data, static_cast<int>(size));
    uint8_t bytes[300];
    char text[300];
    for (int round = 0; round < 256 && b.pos <= b.length + 8; round++) {
        const uint8_t op = ops[round % 16];
        switch (op % 8) {
        case 0:
            BufReadBytes(&b, bytes, op / 8 - 8);
            break;
        case 1:
            BufReadByteRaw(&b);
            break;
        case 2:
            BufReadU8(&b);
            break;
        case 3:
            BufReadS16(&b);
            break;
        case 4:
            BufReadS32(&b);
            break;
        case 5:
            BufReadFloat(&b);
            break;
        case 6:
            BufReadString(&b, text, 1 + op / 8);
            break;
        default:
            BufReadLine(&b, text, 1 + op / 8);
            break;
        }
        // Writes into a read-only reader must always be refused.
        if (BufWriteU8(&b, 0) == 0 || BufReserve(&b, 1) != nullptr)
            __builtin_trap();
    }
    return 0;
}
