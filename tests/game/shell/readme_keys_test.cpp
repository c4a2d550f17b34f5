// The riding keys of README.md against the default bindings of the control
// actions: every key its table lists is the default of an action, and every
// riding action's default key is in the table, so the two cannot drift.
#include "game/shell/control_actions.h"
#include "interface/key_codes.h"

#include "tests/support/readme.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Keys by the names the README gives them.
const std::map<std::string, int> kKeyNames = {
    {"Left", KEY_LEFT},   {"Right", KEY_RIGHT},   {"Up", KEY_UP},
    {"Down", KEY_DOWN},   {"Left Alt", KEY_LALT}, {"Left Ctrl", KEY_LCTRL},
    {"Comma", KEY_COMMA}, {"Period", KEY_PERIOD}, {"A", KEY_A},
    {"B", KEY_B},         {"C", KEY_C},           {"D", KEY_D},
    {"E", KEY_E},         {"F", KEY_F},           {"G", KEY_G},
    {"H", KEY_H},         {"I", KEY_I},           {"J", KEY_J},
    {"K", KEY_K},         {"L", KEY_L},           {"M", KEY_M},
    {"N", KEY_N},         {"O", KEY_O},           {"P", KEY_P},
    {"Q", KEY_Q},         {"R", KEY_R},           {"S", KEY_S},
    {"T", KEY_T},         {"U", KEY_U},           {"V", KEY_V},
    {"W", KEY_W},         {"X", KEY_X},           {"Y", KEY_Y},
    {"Z", KEY_Z},
};

// The first cells of the table after "Riding keys", split at ", ".
std::vector<std::string> ReadmeRidingKeys()
{
    std::istringstream in(ReadmeSection("Running it"));
    std::string line;
    bool table = false;
    std::vector<std::string> keys;
    while (std::getline(in, line)) {
        if (line.rfind("Riding keys", 0) == 0) {
            table = true;
            continue;
        }
        if (!table || line.rfind("| ", 0) != 0) {
            if (table && !keys.empty())
                break;
            continue;
        }
        const std::string cell = line.substr(2, line.find(" |", 2) - 2);
        if (cell == "keys")
            continue; // the head row
        for (size_t at = 0; at <= cell.size();) {
            const size_t comma = cell.find(", ", at);
            keys.push_back(cell.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            at = comma == std::string::npos ? cell.size() + 1 : comma + 2;
        }
    }
    return keys;
}

TEST(ReadmeKeys, EveryListedKeyIsADefaultBindingAndEveryRidingKeyIsListed)
{
    std::set<int> defaults;
    for (const ControlAction& a : gRidingActions)
        defaults.insert({a.defaultKey, a.secondKey});
    for (const ControlAction& a : gSystemActions)
        defaults.insert({a.defaultKey, a.secondKey});
    defaults.erase(0);

    const std::vector<std::string> keys = ReadmeRidingKeys();
    ASSERT_GT(keys.size(), 20u);
    std::set<int> listed;
    for (const std::string& name : keys) {
        const auto it = kKeyNames.find(name);
        ASSERT_NE(it, kKeyNames.end()) << "\"" << name << "\" names no key";
        EXPECT_EQ(defaults.count(it->second), 1u) << name << " is no default binding";
        listed.insert(it->second);
    }
    for (const ControlAction& a : gRidingActions) {
        for (int key : {a.defaultKey, a.secondKey}) {
            if (key != 0) {
                EXPECT_EQ(listed.count(key), 1u) << a.name << "'s key is not in the README";
            }
        }
    }
}

} // namespace
