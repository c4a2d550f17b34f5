/*
 * Opens the layer a run begins with and decides what follows once the last one is left. GamInit
 * calls GamOpenFirstScreen with the start mode. The two connect modes fetch their text from the
 * engine, pass its addresses with gJoinTarget through EngNetAddressEquals and push a layer, or log
 * one line and return 1, on which GamInit frees the catalogues and fails the start.
 */
#include "game/shell/game_start.h"

#include <cstdio>

#include "engine/core/str.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/connect_link.h"
#include "game/shell/game_main.h"
#include "game/shell/screens.h"
#include "game/shell/settings.h"
#include "game/shell/session_setup.h"
#include "interface/engine_call.h"

namespace {

int StartConnectLink()
{
    char text[1000] = "";
    EngSysGetConnectAddress(text);
    text[sizeof(text) - 1] = '\0';
    ConnectLink link;
    char line[300];
    if (ParseConnectLink(text, &link) != 0) {
        std::snprintf(line, sizeof line,
                      "The \"-connect\" link is not a server link: it reads "
                      "morvale://address/address2/server name/password flag/track/layout/categories");
        EngSysLogWrite(line);
        return 1;
    }
    // Nonzero marks a text that is not an address. The chain stops at the first failure, so
    // address2 is tried only once address has passed, and bad is null when both pass.
    const char* bad = EngNetAddressEquals(gJoinTarget.address, link.address) != 0     ? link.address
                      : EngNetAddressEquals(gJoinTarget.address2, link.address2) != 0 ? link.address2
                                                                                      : nullptr;
    if (bad) {
        std::snprintf(line, sizeof line, "The \"-connect\" link's address \"%.63s\" is not an address", bad);
        EngSysLogWrite(line);
        return 1;
    }
    // The password page takes precedence: a link flagged '1' goes there without its categories
    // being compared with the profile's bike here.
    if (link.passwordFlag[0] == '1') {
        PasswordPageServer& s = gPasswordPageServer;
        StrCopy(s.serverName, sizeof(s.serverName), link.serverName);
        StrCopy(s.trackId, sizeof(s.trackId), link.trackId);
        StrCopy(s.layoutId, sizeof(s.layoutId), link.layoutId);
        StrCopy(s.categoryList, sizeof(s.categoryList), link.categories);
        s.bikeList[0] = '\0';
        GamScreenPushLayer("ui", "background/password", 0);
        return 0;
    }
    if (CatBikeNameMatches(gProfileSettings.bikeId, link.categories, "") != 0) {
        BikeChoiceFilter& f = gBikeChoiceFilter;
        StrCopy(f.trackId, sizeof(f.trackId), link.trackId);
        StrCopy(f.layoutId, sizeof(f.layoutId), link.layoutId);
        StrCopy(f.categoryList, sizeof(f.categoryList), link.categories);
        // The link carries no bike list, so an earlier one must not linger in this global.
        f.bikeList[0] = '\0';
        GamScreenPushLayer("ui", "home/bike_choose", 2);
        return 0;
    }
    GamScreenPushLayer("ui", "world_connection", 0);
    return 0;
}

} // namespace

int GamLastLayerLeft()
{
    // A ride started with "-testing" goes on in the menus, as one started
    // from them does: only the main menu quits, with its question.
    if (gGameRun.startMode == GAM_START_TESTING) {
        // GamExit stores the last profile only in menus mode, so after this switch a testing run
        // stores it too, and the next call here requests the quit.
        gGameRun.startMode = GAM_START_MENUS;
        return GamScreenPushLayer("ui", "home/main_menu", 0);
    }
    return GamRequestQuit();
}

int GamOpenFirstScreen(int startMode)
{
    switch (startMode) {
    case GAM_START_TESTING:
        return GamStartTesting();
    case GAM_START_DIRECT_CONNECT: {
        char text[1000] = "";
        EngSysGetConnectAddress(text);
        text[sizeof(text) - 1] = '\0';
        if (EngNetAddressEquals(gJoinTarget.address, text) != 0) {
            char line[200];
            // The text can hold 999 characters; cutting it at 63 keeps the message whole within
            // the 200 bytes.
            std::snprintf(line, sizeof line,
                          "The \"-directconnect\" address \"%.63s\" is not an address: it reads host:port, "
                          "for example 192.168.1.20:54310",
                          text);
            EngSysLogWrite(line);
            return 1;
        }
        GamScreenPushLayer("race", "connection", 0);
        return 0;
    }
    case GAM_START_CONNECT:
        return StartConnectLink();
    // GAM_START_MENUS and any unlisted mode land here.
    default:
        if (gProfileSettings.skipIntro != 0)
            GamScreenPushLayer("ui", "home/main_menu", 0);
        else
            GamScreenPushLayer("ui", "splash", 0);
        return 0;
    }
}
