// Numbers that stand for names stay named: a state, phase or connection
// summary compared with a number, any other phase, a rider gesture, draw
// kind or event kind likewise, any kind compared with a number (zero too: a
// kind's first value is as much a name as its others), a bit of the rider
// options by its value, a surface class by its number, the engine's start-up
// numbers, degrees and radians converted by hand beside the maths header's
// helpers, pi under a local name, or view-render flags passed as a number.
// Each of these once hid what a line meant or rounded differently from its
// neighbour.
#include "tests/layout/source_lines.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A rule: what breaking it means, the words one of which every breaking line
// holds (the sanitized build's regular expressions are slow, so only lines
// with one are searched) and the pattern.
struct Rule {
    const char* what;
    std::vector<std::string> words;
    std::regex pattern;
};

const Rule* Rules()
{
    static const Rule kRules[] = {
        {"compares a state, phase or summary with a number: name the values in an enum",
         {"state", "phase", "summary"},
         std::regex(R"(\b(state|phase|summary)\s*(==|!=|<=|>=|<|>)\s*(0x[0-9a-fA-F]+|[1-9][0-9]*)\b)")},
        {"compares a phase or a named kind with a number: use its enum (RiderGesture, RiderAnimPhase, "
         "MtlInstanceKind, EventKind, RaceEventKind, KartShiftHelpPhase, CarAnimPhase …)",
         {"Kind", "kind", "Phase", "State"},
         std::regex(R"(\b(\w+Phase|gestureKind|gestureState|eventKind|draw\.kind|header\.kind)\s*)"
                    R"((==|!=|<=|>=|<|>)\s*(0x[0-9a-fA-F]+|[1-9][0-9]*)\b)")},
        {"takes a bit of riderMask by its value: use RiderMaskBit",
         {"riderMask"},
         std::regex(R"(\briderMask\s*&\s*[0-9])")},
        {"compares a surface class with a number: use SurfaceClass",
         {"surface_class", "surfaceClass", "cls"},
         std::regex(R"(\b(surface_class|surfaceClass|cls)\s*(==|!=)\s*[0-9])")},
        {"starts a layer with a bare number: use NET_BASE_PORT, PHY_STEP_MS and their kin",
         {"Init"},
         std::regex(R"(\b(NetInit|PhyInit)\s*\(\s*[0-9])")},
        {"converts degrees by hand: use MthDegToRad and its kin from engine/core/maths.h",
         {"180"},
         std::regex(R"(\b(MTH_PI\w*|kPi)\s*/\s*180|\b180(\.0*)?f?\s*/\s*(MTH_PI\w*|kPi)\b)")},
        {"gives pi a local name: use MTH_PI or MTH_PI_F",
         {"MTH_PI"},
         std::regex(R"(\b(constexpr|const)\s+(float|double)\s+\w+\s*=\s*(static_cast<float>\()?MTH_PI(_F)?\)?\s*;)")},
        {"compares a kind with a number: name its values in an enum (CENTRE_SEG_ARC, RiderKind, "
         "CheckBufferKind …)",
         {"kind", "Kind"},
         std::regex(R"(\b(kind|\w+Kind)\s*)"
                    R"(((==|!=)\s*(0x[0-9a-fA-F]+|[0-9]+)|(<=|>=|<|>)\s*(0x[0-9a-fA-F]+|[1-9][0-9]*))\b)")},
        {"passes view-render flags as a number: use RVF_NO_SHADOW_MASK and its kin",
         {"ScnRenderView", "ScnDrawScene"},
         std::regex(R"(\b(ScnRenderView|ScnDrawScene)\s*\([^,]*,\s*(0x[0-9a-fA-F]+|[1-9][0-9]*)\s*,)")},
    };
    return kRules;
}
constexpr int kRuleCount = 9;

bool HoldsAny(const std::string& line, const std::vector<std::string>& words)
{
    for (const std::string& w : words)
        if (line.find(w) != std::string::npos)
            return true;
    return false;
}

// Lines that keep a number on purpose, each explained where it stands:
// (file, a piece of the line).
const std::set<std::pair<std::string, std::string>> kNumberExceptions = {
    {"tools/trackgen/circuit.cpp", "line.startHeading = static_cast<float>(std::atan2("},
};

// The first rule the line breaks, or -1.
int BrokenRule(const std::string& line)
{
    for (int r = 0; r < kRuleCount; r++)
        if (HoldsAny(line, Rules()[r].words) && std::regex_search(line, Rules()[r].pattern))
            return r;
    return -1;
}

bool Excepted(const std::string& rel, const std::string& line)
{
    for (const auto& [file, piece] : kNumberExceptions)
        if (file == rel && line.find(piece) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST(NamesRule, NoNumberStandsForANamedValue)
{
    const int files = ForEachSourceLine({"engine", "game", "interface", "tools", "app"}, "engine/core/maths.h",
                                        [](const std::string& rel, int lineNo, const std::string& line) {
                                            const int r = BrokenRule(line);
                                            if (r >= 0 && !Excepted(rel, line))
                                                ADD_FAILURE()
                                                    << rel << ":" << lineNo << " " << Rules()[r].what << "\n  " << line;
                                        });
    EXPECT_GT(files, 100) << "the source tree was not found";
}

TEST(NamesRule, MatcherSeesEachSpelling)
{
    const struct {
        const char* line;
        int rule; // -1: passes
    } cases[] = {
        {"    return summary == 4;", 0},
        {"if (l.phase != 2 && !working)", 0},
        {"key = s.state == 0x10 ? a : b;", 0},
        {"if (b->state >= 1)", 0},
        {"if (state == 0)", -1},
        {"if (summary == NET_SUMMARY_IN_WORLD)", -1},
        {"if (phases == 2)", -1},
        {"if (r.gestureKind == 9 || r.gestureKind == 10) {", 1},
        {"if (inst && inst->draw.kind != 1 &&", 1},
        {"if (header.kind == 2 && session == 4)", 1},
        {"else if (a->headPhase == 2) {", 1},
        {"if (gCliServerData.eventKind != 2)", 1},
        {"if (l->blendPhase == 1) {", 1},
        {"if (r.gestureKind == GESTURE_NONE)", -1},
        {"if (inst->draw.kind == MTL_KIND_TRACK)", -1},
        {"const bool a = (bike->aids.riderMask & 4) != 0;", 2},
        {"if (bike->aids.riderMask & RIDER_AUTO_LATERAL_LEAN)", -1},
        {"if (c.surface_class == 4 || c.surface_class == 7)", 3},
        {"return cls == 5;", 3},
        {"return cls == SURF_CLASS_SAND;", -1},
        {"NetInit(54300, 0);", 4},
        {"PhyInit(2, ModSendVehicleTick);", 4},
        {"PhyInit(PHY_STEP_MS, nullptr);", -1},
        {"const double w = t->width * MTH_PI / 180.0;", 5},
        {"x * MTH_PI_F / 180.0f", 5},
        {"return radians * 180.0 / MTH_PI;", 5},
        {"h = a * 180 / MTH_PI;", 5},
        {"h = heading * kPi / 180.0f;", 5},
        {"const double w = MthDegToRad(t->width);", -1},
        {"x = y * MTH_DEG_TO_RAD;", -1},
        {"constexpr float kPi = MTH_PI_F;", 6},
        {"constexpr float kPi = static_cast<float>(MTH_PI);", 6},
        {"constexpr float kHalf = MTH_PI_F * 0.5f;", -1},
        {"    summary->radius = seg.kind == 1 ? r : 0.0f;", 7},
        {"if (kind == 0 || kind == 1) {", 7},
        {"} else if (r->kind != 0x2)", 7},
        {"if (g->standKind == 0) {", 7},
        {"const bool linked = kind >= 1 && kind <= 4;", 7},
        {"if (seg.kind == CENTRE_SEG_ARC)", -1},
        {"if (kind < 0 || kind >= VEH_KIND_COUNT || !model)", -1},
        {"if (kindCount == 2)", -1},
        {"if (a.headKind == 1 || a.handKind != 2)", 7},
        {"    ScnRenderView(&local, 27, 1, 0.5f);", 8},
        {"ScnDrawScene(view, 0x10, 0, lod)", 8},
        {"ScnRenderView(&slot->view, 0, 0, 0.0f);", -1},
        {"ScnRenderView(&view, RVF_NO_NAME_TAGS, 0, 0.5f);", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrokenRule(c.line), c.rule) << c.line;
}
