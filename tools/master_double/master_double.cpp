// master_double: the tests' master-server double as a program, for pointing a
// dedicated server or a player's game at it by hand ("server" in section
// "master" of the game settings). It prints one line per report (with the
// host data in hex), goodbye, punch and result message, and stops on Ctrl+C
// or after -seconds.
//
//   master_double [-port N] [-pagesize N] [-drop PERCENT] [-silent] [-seconds N]
//                 [-set netkey KEY]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/core/set_values.h"
#include "engine/net/sock.h"
#include "tests/support/master_double.h"

namespace {

volatile std::sig_atomic_t gStop = 0;

void OnSignal(int)
{
    gStop = 1;
}

int Usage()
{
    fprintf(stderr, "usage: master_double [-port N] [-pagesize N] [-drop PERCENT] [-silent] [-seconds N] "
                    "[-set netkey KEY]\n");
    return 2;
}

// A whole decimal number within lo..hi, or -1.
long Number(const char* text, long lo, long hi)
{
    char* end = nullptr;
    const long v = strtol(text, &end, 10);
    return (*text && *end == 0 && v >= lo && v <= hi) ? v : -1;
}

} // namespace

int main(int argc, char** argv)
{
    long port = 54299, pageSize = 10, drop = 0, seconds = 0;
    bool silent = false;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (strcmp(argv[i], "-silent") == 0) {
            silent = true;
        } else if (strcmp(argv[i], "-port") == 0 && hasValue) {
            port = Number(argv[++i], 0, 65535);
        } else if (strcmp(argv[i], "-pagesize") == 0 && hasValue) {
            pageSize = Number(argv[++i], 1, 4096);
        } else if (strcmp(argv[i], "-drop") == 0 && hasValue) {
            drop = Number(argv[++i], 0, 100);
        } else if (strcmp(argv[i], "-set") == 0 && i + 2 < argc) {
            // The same key as the programs it serves.
            SysAddSetValue(argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (strcmp(argv[i], "-seconds") == 0 && hasValue) {
            seconds = Number(argv[++i], 0, 1000000);
        } else {
            return Usage();
        }
        if (port < 0 || pageSize < 0 || drop < 0 || seconds < 0)
            return Usage();
    }
    SockInit();
    MasterDouble md;
    md.pageSize = static_cast<int>(pageSize);
    md.dropPercent = static_cast<int>(drop);
    md.silent = silent;
    if (MasterDoubleOpen(&md, static_cast<uint16_t>(port)) != 0) {
        fprintf(stderr, "master_double: cannot open port %ld\n", port);
        SockShutdown();
        return 1;
    }
    printf("master_double: listening on port %u\n", static_cast<unsigned>(md.port));
    fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    const time_t until = seconds > 0 ? time(nullptr) + seconds : 0;
    int reports = 0, closes = 0, punches = 0;
    size_t messages = 0;
    while (!gStop && (until == 0 || time(nullptr) < until)) {
        MasterDoublePoll(&md);
        if (md.hostReports != reports) {
            reports = md.hostReports;
            for (const MasterDoubleHost& h : md.hosts) {
                char from[NET_ADDRESS_TEXT_SIZE];
                SockFormatAddress(&h.sender, from, sizeof(from));
                // The game's description in hex: tests read the session from it.
                std::string hex;
                for (uint8_t v : h.hostData) {
                    char two[3];
                    snprintf(two, sizeof two, "%02x", v);
                    hex += two;
                }
                printf("HOSTDATA %s \"%s\" %d/%d report %d data %s\n", from, h.name.c_str(), h.players, h.maxPlayers,
                       h.reports, hex.c_str());
            }
        }
        if (md.closes != closes) {
            closes = md.closes;
            printf("CLOSE %d\n", closes);
        }
        if (md.punches != punches) {
            punches = md.punches;
            printf("PUNCH %d\n", punches);
        }
        for (; messages < md.linkMessages.size(); ++messages) {
            const std::vector<uint8_t>& m = md.linkMessages[messages];
            size_t word = 0;
            while (word < m.size() && word < 16 && m[word] != '\n')
                ++word;
            printf("link message %.*s (%zu bytes)\n", static_cast<int>(word), reinterpret_cast<const char*>(m.data()),
                   m.size());
        }
        fflush(stdout);
        struct timespec nap = {0, 1000000};
        nanosleep(&nap, nullptr);
    }
    MasterDoubleClose(&md);
    SockShutdown();
    return 0;
}
