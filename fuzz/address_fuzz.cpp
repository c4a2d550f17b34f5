// Address texts (server addresses typed or stored in settings) and the
// 19-byte wire form: the input's first 19 bytes are unpacked, then the whole
// input read as text is parsed, formatted and packed.
#include "engine/net/sock.h"
#include "fuzz/fuzz_util.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetAddress address{};
    uint8_t packed[NET_PACKED_ADDRESS_SIZE] = {};
    std::memcpy(packed, data, size < sizeof(packed) ? size : sizeof(packed));
    char text[NET_ADDRESS_TEXT_SIZE];
    if (SockUnpackAddress(&address, packed)) {
        SockFormatAddress(&address, text, sizeof(text));
        SockFormatAddress(&address, text, 9);
        SockPackAddress(packed, &address);
    }
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (SockParseAddress(input.c_str(), &address)) {
        SockFormatAddress(&address, text, sizeof(text));
        NetAddress again{};
        SockParseAddress(text, &again);
        SockAddressEquals(&address, &again);
        SockPackAddress(packed, &address);
    }
    NetAddressEquals(packed, input.c_str());
    return 0;
}
