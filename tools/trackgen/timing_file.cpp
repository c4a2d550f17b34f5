/*
 * Turns the timing part of a description into the race definition's text and checks that its lines
 * span the track. Finish, speed trap, split and checkpoint lines are written as described, while
 * the lines across the pit lane are worked out from the lane's middle and width. Grid slots and
 * pit stalls come from two functions of the slot number, open to other callers so that they get
 * the positions the file has. Writing does not run the check; a caller who wants it calls it
 * separately.
 */
#include "tools/trackgen/timing_file.h"

#include "tools/trackgen/cfg_writer.h"
#include "tools/trackgen/track_lines.h"

#include <cmath>

#include <cstdio>

namespace {

struct Writer : TgnCfgWriter {
    // Writes one line as a block of its own. The line key appears only when withLine is set, as it
    // is for the pit entry and exit.
    void Line(const std::string& name, const TgnTimingLine& l, int line, bool withLine)
    {
        Open(name);
        Real("long", l.distance);
        Real("left", l.left);
        Real("right", l.right);
        if (withLine)
            Int("line", line);
        Close();
    }
};

// A line across the pit lane at a centre distance, edge to edge.
TgnTimingLine AcrossPitLane(const TgnDescription& desc, const TgnSurface& surface, float distance)
{
    // The middle is a signed lateral offset, so left is the smaller value on either side of the
    // track: a middle of -12 with a width of 6 gives -15 to -9.
    const float middle = TgnPitLaneMiddle(desc, surface, distance);
    const float half = desc.pit.width / 2;
    return TgnTimingLine{distance, middle - half, middle + half};
}

} // namespace

int TgnCheckTimingSpans(const TgnDescription& desc, const TgnSurface& surface, std::string* error)
{
    const TgnTiming& t = desc.timing;
    if (!t.present)
        return 0;
    // The order here decides which line is named when several fall short, as the first failure
    // ends the check.
    std::vector<std::pair<std::string, TgnTimingLine>> lines = {{"the finish line", t.finish},
                                                                {"the speed trap", t.speedTrap}};
    for (size_t i = 0; i < t.splits.size(); i++)
        lines.push_back({"split " + std::to_string(i + 1), t.splits[i]});
    for (const TgnCheckpoint& c : t.checkpoints)
        lines.push_back({"the checkpoint", c.line});
    const float L = surface.mainFileLength;
    for (const auto& [name, l] : lines) {
        // Edges are looked up within one lap, so distances outside it are wrapped: on a 4000 m
        // lap, -20 becomes 3980. The message below still shows the distance as described.
        float d = L > 0 ? std::fmod(l.distance, L) : 0;
        if (d < 0)
            d += L;
        const float left = TgnTrackEdge(desc, surface, d, 0), right = TgnTrackEdge(desc, surface, d, 1);
        // Left offsets are the lower ones. With edges at -7 and 7, a line from -7 to 7 passes and
        // one from -6.5 to 7 fails.
        if (l.left > left || l.right < right) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "%s at %g m spans %g to %g m: it must reach the track's edges there, %g and %g m",
                          name.c_str(), l.distance, l.left, l.right, left, right);
            *error = text;
            return 1;
        }
    }
    return 0;
}

void TgnGridSlot(const TgnTiming& t, int n, float* distance, float* lateral)
{
    // Slots fill a row before starting the next, and gridPerRow must not be 0. With 3 per row,
    // slot 5 is row 1, column 2; a first distance of 100, row gap 9 and stagger 2 put it at 100 -
    // 9 - 4 = 87. With a lateral gap of 3 it lies at 3 - 6 = -3.
    const int row = n / t.gridPerRow, column = n % t.gridPerRow;
    *distance = t.gridFirst - static_cast<float>(row) * t.gridRowGap - static_cast<float>(column) * t.gridStagger;
    // The pole lies on the positive side; columns step across towards the
    // negative one, centred on the main line.
    const float span = static_cast<float>(t.gridPerRow - 1) * t.gridLateralGap;
    *lateral = span / 2 - static_cast<float>(column) * t.gridLateralGap;
}

// Stalls run forward along the lap as n grows, unlike grid slots, which run back from the first.
// The distance is not wrapped at the lap's end.
void TgnPitStall(const TgnTiming& t, int n, float* distance, float* lateral)
{
    *distance = t.stallFirst + static_cast<float>(n) * t.stallGap;
    *lateral = t.stallLateral;
}

std::string TgnTimingText(const TgnDescription& desc, const TgnSurface& surface)
{
    const TgnTiming& t = desc.timing;
    if (!t.present)
        return "";
    Writer w;
    w.text = "; Race definition of " + desc.name + ", written by trackgen.\n";
    w.Line("finish_line", t.finish, 0, false);
    w.Line("speedtrap_line", t.speedTrap, 0, false);
    for (size_t i = 0; i < t.splits.size(); i++)
        w.Line("split" + std::to_string(i + 1), t.splits[i], 0, false);
    // Only these two lines depend on a pit lane being described; the stall and board blocks below
    // are written either way.
    if (desc.pit.present) {
        w.Line("pit_in", AcrossPitLane(desc, surface, t.pitIn), 0, true);
        w.Line("pit_out", AcrossPitLane(desc, surface, t.pitOut), 0, true);
    }
    w.Open("pit_lane");
    w.Int("numstalls", t.stallCount);
    w.Int("line", 0);
    for (int n = 0; n < t.stallCount; n++) {
        float d, l;
        TgnPitStall(t, n, &d, &l);
        // Stalls, grid slots and checkpoints are numbered from 0, the splits above from 1.
        w.Open("start_stall" + std::to_string(n));
        w.Real("long", d);
        w.Real("lat", l);
        w.Real("angle", t.stallAngle);
        w.Close();
    }
    w.Close();
    w.Open("pit_board");
    w.Int("line", 0);
    for (int n = 0; n < t.stallCount; n++) {
        float d, l;
        TgnPitStall(t, n, &d, &l);
        w.Open("stall" + std::to_string(n));
        // A board follows its stall along the track by a fixed offset but has a lateral position
        // of its own, shared by all boards.
        w.Real("long", d + t.boardOffset);
        w.Real("lat", t.boardLateral);
        w.Close();
    }
    w.Real("height", t.boardHeight);
    w.Close();
    w.Open("starting_grid");
    w.Int("numstalls", t.gridCount);
    for (int n = 0; n < t.gridCount; n++) {
        float d, l;
        TgnGridSlot(t, n, &d, &l);
        w.Open("stall" + std::to_string(n));
        w.Real("long", d);
        w.Real("lat", l);
        w.Close();
    }
    w.Close();
    // Stands outside any block, and matches the number of checkpoint blocks that follow.
    w.Int("num_checkpoints", static_cast<int>(t.checkpoints.size()));
    for (size_t i = 0; i < t.checkpoints.size(); i++) {
        const TgnCheckpoint& c = t.checkpoints[i];
        w.Open("checkpoint" + std::to_string(i));
        w.Real("long", c.line.distance);
        w.Real("left", c.line.left);
        w.Real("right", c.line.right);
        w.Real("penalty", c.penalty);
        w.Close();
    }
    return w.text;
}
