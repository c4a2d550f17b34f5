// A master server of our own for the network tests and the master_double
// tool: it listens enciphered on a port of its own, answers GETLIST and
// GETLIST2 with pages built from the entries a test added and from the
// HOSTDATA reports it parsed, acknowledges link blocks and keeps their
// messages (LAPDATA, RACEDATA), answers PUNCH with ENDPOINT to the target
// server and counts CLOSE. It can stay silent or drop a share of datagrams.
// It shares the process's socket layer: open it after SockInit (NetInit).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/sock.h"

// One server as the double lists it. Texts and the description go out as
// they are, so a test can list what no real server would send.
struct MasterDoubleEntry {
    std::string name;
    uint8_t address[NET_PACKED_ADDRESS_SIZE] = {};
    uint8_t secondAddress[NET_PACKED_ADDRESS_SIZE] = {};
    int players = 0;
    int maxPlayers = 0;
    int passwordFlag = 0;
    std::string location;
    int option = 0;
    std::vector<uint8_t> hostData;
    // The description length written; -1000 writes the real one.
    int declaredLength = -1000;
};

// One parsed HOSTDATA, the last from its sender.
struct MasterDoubleHost {
    NetAddress sender = {};
    int protocol = 0;
    std::string gameId;
    int dataVersion = 0;
    uint8_t address[NET_PACKED_ADDRESS_SIZE] = {};
    int linkMode = 0;
    std::string name;
    int players = 0;
    int maxPlayers = 0;
    int passwordFlag = 0;
    std::string location;
    int option = 0;
    std::vector<uint8_t> hostData;
    // To the end of the datagram: the cipher's padding (line feeds) included.
    std::vector<uint8_t> serverInfo;
    int reports = 0;
};

struct MasterDouble {
    int socket = -1;
    uint16_t port = 0;
    int pageSize = 10;   // entries per LIST page
    bool silent = false; // takes everything, answers nothing
    int dropPercent = 0; // share of datagrams lost, both ways
    int copies = 1;      // times each LIST page is sent, as a network may repeat it
    uint32_t random = 12345;
    std::vector<MasterDoubleEntry> entries; // listed before the hosts
    std::vector<MasterDoubleHost> hosts;
    // Link messages of new blocks, in order, with the sender of each.
    std::vector<std::vector<uint8_t>> linkMessages;
    struct LinkPeer {
        NetAddress address;
        int32_t lastBlock;
    };
    std::vector<LinkPeer> linkPeers;
    std::vector<int> listRequests; // the first index of every GETLIST taken
    int getList2 = 0;
    int punches = 0;
    int closes = 0;
    int hostReports = 0;
    int linkBlocks = 0; // every link block taken, repeats included
    int dropped = 0;
};

// Binds the port (0: the system picks; port then holds the bound one).
// 0, or 1 when the port cannot be bound.
int MasterDoubleOpen(MasterDouble* md, uint16_t port);
void MasterDoubleClose(MasterDouble* md);
// Handles every waiting datagram; the number taken (dropped ones included).
int MasterDoublePoll(MasterDouble* md);
// "127.0.0.1:port" of the double, for MstAddServer.
std::string MasterDoubleAddressText(const MasterDouble* md);
// Parses a HOSTDATA datagram (word line included); 0, or 1 when a field
// runs past its end.
int MasterDoubleParseHostData(const uint8_t* data, int length, MasterDoubleHost* out);
