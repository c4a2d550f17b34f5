// The EngineCall cases of the game server and client that pack their
// arguments into the network layer's records: the server start's twenty
// slots and the client start with the command line's client port.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/core/str.h"
#include "engine/net/net_client.h"
#include "engine/net/net_client_services.h"
#include "engine/net/net_master.h"
#include "engine/net/net_server.h"
#include "engine/runtime/engine_call_cases.h"
#include "engine/runtime/mod_events.h"
#include "engine/runtime/sys_cmdline.h"

// EC_NET_SERVER_START: name, password flag, password, admin flag, admin
// password, max clients, rate, max ping, polls disabled, location, session
// blob, its length, rating class, message of the day, then the host flag and
// the host record: two hub addresses, the text and the data (and its length)
// that go with the request to the hub. A host flag of 0 passes no record.
inline int EcNetServerStart(const char* name, int passwordFlag, const char* password, int adminFlag,
                            const char* adminPassword, int maxClients, int rate, int maxPing, int pollsDisabled,
                            const char* location, const void* blob, int blobLength, int ratingClass, const char* motd,
                            int hostFlag, const char* host1, const char* host2, const char* hostText,
                            const void* hostData, int hostDataLength)
{
    // A session blob longer than its field is refused whole: the game copies
    // it into a fixed record on every client.
    if (blobLength < 0 || blobLength > NET_SESSION_BLOB_SIZE || (blobLength > 0 && !blob))
        return 1;
    ServerSettings s;
    memset(&s, 0, sizeof(s));
    s.port = gDedicatedPort;
    StrCopy(s.name, sizeof(s.name), name ? name : "");
    s.passwordFlag = passwordFlag;
    StrCopy(s.password, sizeof(s.password), password ? password : "");
    s.adminPasswordFlag = adminFlag;
    StrCopy(s.adminPassword, sizeof(s.adminPassword), adminPassword ? adminPassword : "");
    s.maxClients = maxClients;
    s.rate = rate;
    s.maxPing = maxPing;
    s.pollsDisabled = pollsDisabled;
    StrCopy(s.location, sizeof(s.location), location ? location : "");
    s.sessionBlobLength = blobLength;
    if (blobLength > 0)
        memcpy(s.sessionBlob, blob, static_cast<size_t>(blobLength));
    s.ratingClass = ratingClass;
    StrCopy(s.motd, sizeof(s.motd), motd ? motd : "");
    if (hostFlag == 0)
        return NetServerStart(&s, nullptr, ModOnServerEvent);
    const NetServerHostSettings host = {host1, host2, hostText, hostData, hostDataLength};
    return NetServerStart(&s, &host, ModOnServerEvent);
}

// EC_NET_SERVER_START_LOCAL: name, password flag, password, max clients,
// session blob and its length, rating class.
inline int EcNetServerStartLocal(const char* name, int passwordFlag, const char* password, int maxClients,
                                 const void* blob, int blobLength, int ratingClass)
{
    if (blobLength < 0 || blobLength > NET_SESSION_BLOB_SIZE || (blobLength > 0 && !blob))
        return 1;
    ServerSettings s;
    memset(&s, 0, sizeof(s));
    s.port = gDedicatedPort;
    StrCopy(s.name, sizeof(s.name), name ? name : "");
    s.passwordFlag = passwordFlag;
    StrCopy(s.password, sizeof(s.password), password ? password : "");
    s.maxClients = maxClients;
    s.sessionBlobLength = blobLength;
    if (blobLength > 0)
        memcpy(s.sessionBlob, blob, static_cast<size_t>(blobLength));
    s.ratingClass = ratingClass;
    return NetServerStartLocal(&s, ModOnServerEvent);
}

// EC_NET_CLIENT_START: two packed server addresses, client data and its
// length, password, rate.
inline int EcNetClientStart(const uint8_t* packed1, const uint8_t* packed2, const void* data, int length,
                            const char* password, int rate)
{
    NetClientSetClientPort(gClientPort);
    return NetClientStart(packed1, packed2, data, length, password, rate, ModOnClientEvent);
}

// EC_NET_SERVER_EJECT_OR_BAN: a ban asked for by the game is the
// administrator's.
inline int NetServerEjectOrBan(int clientId, int banFlag)
{
    return EcNetServerEjectOrBan<NetServerBanAndEject, NetServerEject, NET_BAN_ADMIN>(clientId, banFlag);
}
