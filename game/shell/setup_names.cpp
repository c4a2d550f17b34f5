/*
 * Turns a stored setup name into the file it stands for. The two name checks and the folder
 * builder rest on one test of a single path segment, so a name or id that could lead out of the
 * setup folders is refused before any path is formatted. SetupNamePath checks the name first, then
 * takes the bike's own folder from the catalogue or the profile's folder from SetupFolderPath.
 * Both path builders empty the output on failure.
 */
#include "game/shell/setup_names.h"

#include <cstring>

#include "game/shell/cat_bikes.h"
#include "game/shell/catalogue.h"
#include "game/shell/game_globals.h"
#include "game/shell/server_data.h"

SetupSelection gLocalSetup;

// Ids are scanned up to SETUP_ID_SIZE bytes, so a shorter array in the server data could be read
// past its end.
static_assert(sizeof(ServerData::trackId) == SETUP_ID_SIZE && sizeof(ServerData::layoutId) == SETUP_ID_SIZE);

namespace {

// One path segment that the resolver cannot read as more than one, nor as
// the folder itself or its parent.
bool SafeSegment(const char* s, size_t limit)
{
    const size_t n = strnlen(s, limit);
    // A length equal to the limit means no terminator was found; testing it first keeps strcmp
    // inside the buffer.
    if (n == 0 || n >= limit || std::strcmp(s, ".") == 0 || std::strcmp(s, "..") == 0)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

} // namespace

int SetupPlainNameValid(const char* name)
{
    return name != nullptr && name[0] != '*' && SafeSegment(name, SETUP_NAME_SIZE) ? 1 : 0;
}

int SetupNameValid(const char* name)
{
    if (name == nullptr || strnlen(name, SETUP_NAME_SIZE) >= SETUP_NAME_SIZE)
        return 0;
    // Only one marker is skipped: "*wet" is tested as "wet", while "**wet" leaves "*wet" and is
    // refused, as is a lone "*".
    const char* part = name[0] == '*' || name[0] == '\\' ? name + 1 : name;
    return SetupPlainNameValid(part);
}

int SetupFolderPath(char* out, const char* trackId, const char* layoutId, const char* bikeId)
{
    out[0] = '\0';
    if (!SafeSegment(trackId, SETUP_ID_SIZE) || !SafeSegment(bikeId, SETUP_ID_SIZE) ||
        (layoutId[0] != '\0' && !SafeSegment(layoutId, SETUP_ID_SIZE)))
        return 1;
    // An empty layout drops its folder level, rather than leaving two separators in a row.
    const int bad = layoutId[0] != '\0' ? CatFormatPath(out, "%sprofiles\\%s\\setups\\%s\\%s\\%s", gGameFolders.userDir,
                                                        gGameFolders.profileName, trackId, layoutId, bikeId)
                                        : CatFormatPath(out, "%sprofiles\\%s\\setups\\%s\\%s", gGameFolders.userDir,
                                                        gGameFolders.profileName, trackId, bikeId);
    if (bad)
        out[0] = '\0';
    return bad;
}

int SetupNamePath(char* out, const char* name, const char* trackId, const char* layoutId, const char* bikeId)
{
    out[0] = '\0';
    if (!SetupNameValid(name))
        return 1;
    int bad = 1;
    if (name[0] == '\\') {
        // The track and layout play no part in this case, so they are not checked.
        int bike = -1;
        if (CatFindBike(&bike, bikeId) == 0)
            bad = CatFormatPath(out, "%sbikes\\%s\\setups\\%s.stp", gBikes.items[bike].root, gBikes.items[bike].folder,
                                name + 1);
    } else {
        char folder[CAT_PATH_SIZE];
        const bool temporary = name[0] == '*';
        // "*wet" becomes "wet.stt" beside the saved "wet.stp", so the temporary copy never
        // overwrites the saved setup.
        if (SetupFolderPath(folder, trackId, layoutId, bikeId) == 0)
            bad = CatFormatPath(out, "%s\\%s.%s", folder, temporary ? name + 1 : name, temporary ? "stt" : "stp");
    }
    if (bad)
        out[0] = '\0';
    return bad;
}
