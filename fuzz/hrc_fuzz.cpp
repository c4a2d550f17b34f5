// HRC level lists: the input up to its first zero byte is the list, the
// rest the EDF file its levels may name ("l.edf").
#include "fuzz/fuzz_util.h"
#include "fuzz/mdl_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    const void* zero = std::memchr(data, 0, size);
    const size_t list = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) : size;
    FuzzWriteFile("fuzz.hrc", data, list);
    const size_t rest = zero ? list + 1 : list;
    FuzzWriteFile("l.edf", data + rest, size - rest);
    FuzzLoadModel("fuzz.hrc", "");
    return 0;
}
