// The connect link the program is started with, from a web page or a server
// list: any text, read into its fixed fields.
#include <cstdint>
#include <cstring>
#include <string>

#include "game/shell/connect_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ConnectLink link;
    if (ParseConnectLink(text.c_str(), &link) == 0) {
        // Every field a terminated text within its room.
        for (const char* field : {link.address, link.address2, link.serverName, link.passwordFlag, link.trackId,
                                  link.layoutId, link.categories})
            if (std::strlen(field) >= sizeof(link.serverName))
                __builtin_trap();
    }
    return 0;
}
