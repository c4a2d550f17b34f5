// The connect link the program is started with to join a server from outside
// (a web page or a server list): its scheme, addresses, server, track and
// categories.
#pragma once

struct ConnectLink {
    char address[64];
    char address2[64];
    char serverName[100];
    char passwordFlag[8];
    char trackId[32];
    char layoutId[32];
    char categories[100];
};

// "morvale://address/address2/server name/password flag/track/layout/categories",
// possibly in double quotes and with "%20" for blanks; the scheme in any case,
// the categories "open" read as none. 0, or 1 when the text is not such a link
// or a field does not fit.
int ParseConnectLink(const char* raw, ConnectLink* link);
