// Description parser: one statement a line, '#' starts a comment, numbers in
// the "C" locale. Every value is checked here so the builder can trust them.
#include "tools/trackgen/description.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The position in this table is the class number that bands store, so "grass" gives 4 and
// "class14" gives 14. Reordering or inserting names changes the class of every band that uses
// them, and the loop bound in TgnClassFromName must match the 15 entries.
const char* const kClassNames[] = {"asphalt", "asphalt2", "asphalt3", "concrete",    "grass",  "sand", "kerb",   "soil",
                                   "paint",   "turf",     "softsoil", "compactsoil", "gravel", "rock", "class14"};

// One statement, already free of its comment. words[0] is the keyword and exists for every line
// handed to Parser, which reads it without checking.
struct Line {
    int number;
    std::vector<std::string> words;
    std::string rest; // everything after the first word, trimmed
};

// Also strips '\r', since files are opened in binary mode and CRLF line ends reach the parser
// intact.
std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Accepts a word only if strtod consumes all of it and the result is finite. "12m", "nan" and an
// overflowing "1e999" all fail. Keeping NaN out matters because range tests such as v <= 0 would
// let it through.
bool ParseNumber(const std::string& word, double* out)
{
    // On an empty string strtod stops at the terminator at once, which would pass the test below
    // as a valid 0. A band written "grass:" arrives here with such an empty width.
    if (word.empty())
        return false;
    char* end = nullptr;
    *out = std::strtod(word.c_str(), &end);
    return *end == 0 && std::isfinite(*out);
}

// Turns one statement at a time into fields of desc. Its parsing methods return 0 on success and 1
// on failure, so checks chain with || and stop at the first that fails. FindProfile is the
// exception: it returns an index.
struct Parser {
    TgnDescription* desc;
    std::string* error;
    int failed = 0;

    // Keeps only the first message, and returns 1 so a caller can report and leave in one
    // statement.
    int Fail(const Line& line, const std::string& message)
    {
        if (!failed)
            *error = "line " + std::to_string(line.number) + ": " + message;
        failed = 1;
        return 1;
    }

    // Checks the index as well as the text, so a word that is missing is reported like a malformed
    // one. The message counts words from 1, keyword included.
    int Number(const Line& line, size_t word, double* out)
    {
        if (word >= line.words.size() || !ParseNumber(line.words[word], out))
            return Fail(line, "expected a number as word " + std::to_string(word + 1));
        return 0;
    }

    // count includes the keyword, while the message gives the number of values after it.
    // Statements call this before they index words directly, so it doubles as their bounds check.
    int Count(const Line& line, size_t count)
    {
        if (line.words.size() != count)
            return Fail(line, "'" + line.words[0] + "' takes " + std::to_string(count - 1) + " values");
        return 0;
    }

    // Takes the untouched rest of the line rather than the split words, so runs of spaces inside a
    // name survive. The limit counts bytes, not letters.
    int Text(const Line& line, std::string* out, size_t maxLength)
    {
        if (line.rest.empty() || line.rest.size() > maxLength)
            return Fail(line,
                        "'" + line.words[0] + "' needs a text of 1 to " + std::to_string(maxLength) + " characters");
        *out = line.rest;
        return 0;
    }

    int FindProfile(const std::string& name) const
    {
        for (size_t i = 0; i < desc->profiles.size(); i++) {
            if (desc->profiles[i].name == name)
                return static_cast<int>(i);
        }
        return -1;
    }

    // Resolves a name to an index into desc->profiles while the line is parsed, so a profile must
    // be defined above the first segment that uses it. Profiles are only appended, which keeps
    // stored indices valid.
    int Profile(const Line& line, const std::string& name, int* index)
    {
        *index = FindProfile(name);
        return *index < 0 ? Fail(line, "unknown profile '" + name + "'") : 0;
    }

    int Statement(const Line& line);
    int CameraSet(const Line& line);
    int Camera(const Line& line);
};

// Dispatches on the keyword. Values go straight into desc, some before their checks run, so after
// a failure desc is partly filled and must not be used. Repeating a single-valued statement such
// as "name" overwrites the earlier value.
int Parser::Statement(const Line& line)
{
    const std::string& key = line.words[0];
    // Scratch space for the numbers of one statement; the longest user here, "grid" or "pitlane",
    // fills six.
    double v[8];
    if (key == "track") {
        if (Count(line, 2))
            return 1;
        // The id names the track's folder: plain characters only.
        const std::string& id = line.words[1];
        if (id.size() > 31 || id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-") != std::string::npos)
            return Fail(line, "a track id has 1 to 31 of a-z, 0-9, '_' and '-'");
        desc->id = id;
        return 0;
    }
    if (key == "name")
        return Text(line, &desc->name, 63);
    if (key == "short_name")
        return Text(line, &desc->shortName, 63);
    if (key == "pic")
        return Text(line, &desc->pic, 259);
    if (key == "pic_info")
        return Text(line, &desc->picInfo, 259);
    if (key == "author")
        return Text(line, &desc->author, 63);
    if (key == "location")
        return Text(line, &desc->location, 63);
    if (key == "altitude") {
        if (Count(line, 2) || Number(line, 1, &v[0]))
            return 1;
        desc->altitude = static_cast<float>(v[0]);
        return 0;
    }
    if (key == "start") {
        if (Count(line, 4) || Number(line, 1, &v[0]) || Number(line, 2, &v[1]) || Number(line, 3, &v[2]))
            return 1;
        desc->startX = static_cast<float>(v[0]);
        desc->startZ = static_cast<float>(v[1]);
        desc->startHeading = static_cast<float>(v[2]);
        return 0;
    }
    if (key == "asphalt") {
        if (Count(line, 3) || Number(line, 1, &v[0]) || Number(line, 2, &v[1]))
            return 1;
        if (v[0] <= 0 || v[1] <= 0)
            return Fail(line, "asphalt half widths must be positive");
        desc->asphalt[0] = static_cast<float>(v[0]);
        desc->asphalt[1] = static_cast<float>(v[1]);
        return 0;
    }
    if (key == "grid_row") {
        if (Count(line, 2) || Number(line, 1, &v[0]))
            return 1;
        if (v[0] < 0.1)
            return Fail(line, "grid rows are at least 0.1 m long");
        desc->gridRow = static_cast<float>(v[0]);
        return 0;
    }
    if (key == "material") {
        if (Count(line, 10))
            return 1;
        // A lone "-" stands for an empty name, because splitting on whitespace cannot produce an
        // empty word.
        TgnMaterial m{};
        m.name = line.words[1] == "-" ? "" : line.words[1];
        if (m.name.size() > 15)
            return Fail(line, "material names have at most 15 characters");
        // Four amplitude and wavelength pairs follow the name: k = 0 reads words 2 and 3, k = 3
        // reads words 8 and 9, which makes up the ten words counted above.
        for (int k = 0; k < 4; k++) {
            if (Number(line, 2 + 2 * k, &v[0]) || Number(line, 3 + 2 * k, &v[1]))
                return 1;
            if (v[1] <= 0)
                return Fail(line, "bump wavelengths must be positive");
            m.amplitude[k] = static_cast<float>(v[0]);
            m.wavelength[k] = static_cast<float>(v[1]);
        }
        desc->materials.push_back(m);
        return 0;
    }
    if (key == "profile") {
        if (line.words.size() < 2)
            return Fail(line, "a profile needs a name");
        TgnProfile p;
        p.name = line.words[1];
        // Bands before '|' go to side 0 and those after it to side 1, the same numbering the pit
        // lane side and the inner side of an arc use.
        int side = 0;
        for (size_t i = 2; i < line.words.size(); i++) {
            const std::string& w = line.words[i];
            if (w == "|") {
                if (side == 1)
                    return Fail(line, "a profile has two sides");
                side = 1;
                continue;
            }
            const size_t colon = w.find(':');
            double width = 0;
            // Without a colon the class is -1 and the test below stops there. That order matters:
            // npos + 1 wraps to 0, so the width would otherwise be read from the whole word.
            // "kerb:1.5" gives class 6 and width 1.5.
            const int cls = colon == std::string::npos ? -1 : TgnClassFromName(w.substr(0, colon));
            if (cls < 0 || !ParseNumber(w.substr(colon + 1), &width) || width <= 0)
                return Fail(line, "bands are written class:width with a known class and a positive width");
            p.side[side].push_back(TgnBand{cls, static_cast<float>(width)});
        }
        // side is still 0 if no '|' was seen. Each side needs at least one band, so "| grass:5" is
        // refused.
        if (side != 1 || p.side[0].empty() || p.side[1].empty())
            return Fail(line, "a profile lists bands for both sides, split by '|'");
        // Lookup returns the first match, so a second profile of the same name could never be
        // reached.
        if (FindProfile(p.name) >= 0)
            return Fail(line, "profile '" + p.name + "' is defined twice");
        desc->profiles.push_back(p);
        return 0;
    }
    if (key == "straight") {
        if (Count(line, 4))
            return 1;
        TgnSegment s{};
        s.kind = TGN_STRAIGHT;
        // The source line is kept so that checks made after the whole text is read can still point
        // at the segment.
        s.line = line.number;
        // An "auto" straight keeps the zero length from the initialiser. Whether the number of
        // such straights is acceptable is only known at the end of the text.
        s.autoLength = line.words[1] == "auto";
        if (!s.autoLength) {
            if (Number(line, 1, &s.length))
                return 1;
            if (s.length <= 0)
                return Fail(line, "straights have a positive length");
        }
        if (Number(line, 2, &v[0]) || Profile(line, line.words[3], &s.profile))
            return 1;
        s.endHeight = static_cast<float>(v[0]);
        desc->segments.push_back(s);
        return 0;
    }
    if (key == "arc") {
        if (Count(line, 5))
            return 1;
        TgnSegment s{};
        s.kind = TGN_ARC;
        s.line = line.number;
        if (Number(line, 1, &s.angle) || Number(line, 2, &s.radius) || Number(line, 3, &v[0]) ||
            Profile(line, line.words[4], &s.profile))
            return 1;
        // The sign of the angle gives the turn direction and later selects the inner side, so zero
        // has no meaning here. A full 360 degrees is allowed.
        if (s.angle == 0 || std::fabs(s.angle) > 360 || s.radius <= 0)
            return Fail(line, "arcs turn by 0 to 360 degrees on a positive radius");
        s.endHeight = static_cast<float>(v[0]);
        desc->segments.push_back(s);
        return 0;
    }
    if (key == "pitlane") {
        if (Count(line, 8))
            return 1;
        TgnPitLane& pit = desc->pit;
        if (line.words[1] != "neg" && line.words[1] != "pos")
            return Fail(line, "the pit lane lies on side 'neg' or 'pos'");
        pit.side = line.words[1] == "pos" ? 1 : 0;
        for (int i = 0; i < 6; i++) {
            if (Number(line, 2 + i, &v[i]))
                return 1;
        }
        pit.width = static_cast<float>(v[0]);
        pit.gap = static_cast<float>(v[1]);
        pit.leave = static_cast<float>(v[2]);
        pit.entryEnd = static_cast<float>(v[3]);
        pit.exitStart = static_cast<float>(v[4]);
        pit.rejoin = static_cast<float>(v[5]);
        // Entry end and exit start may coincide, so 100 150 150 200 is accepted; the other
        // distances must strictly increase.
        if (pit.width <= 0 || pit.gap <= 0 || pit.leave < 0 || pit.entryEnd <= pit.leave ||
            pit.exitStart < pit.entryEnd || pit.rejoin <= pit.exitStart)
            return Fail(line, "pit lane: positive width and gap, and leave < entry end <= exit start < rejoin");
        // Set only after the checks; the stall check at the end of parsing relies on it.
        pit.present = true;
        return 0;
    }
    if (key == "finish" || key == "speedtrap" || key == "split" || key == "checkpoint") {
        const bool checkpoint = key == "checkpoint";
        // A checkpoint takes one value more than the other timing lines; that fourth number is
        // stored beside the line itself.
        if (Count(line, checkpoint ? 5 : 4))
            return 1;
        for (int i = 0; i < (checkpoint ? 4 : 3); i++) {
            if (Number(line, 1 + i, &v[i]))
                return 1;
        }
        if (v[1] >= v[2])
            return Fail(line, "a timing line runs from the lower lateral offset to the higher");
        const TgnTimingLine l{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
        TgnTiming& t = desc->timing;
        // Any timing statement sets this, including "grid" or "pitboards" on its own, and from
        // then on the description must supply all three splits.
        t.present = true;
        if (key == "finish")
            t.finish = l;
        else if (key == "speedtrap")
            t.speedTrap = l;
        else if (checkpoint)
            t.checkpoints.push_back(TgnCheckpoint{l, static_cast<float>(v[3])});
        else if (t.splits.size() == 3)
            return Fail(line, "a lap has three splits");
        else
            t.splits.push_back(l);
        // Tested after the push, so the 51st checkpoint is what fails.
        if (t.checkpoints.size() > 50)
            return Fail(line, "at most 50 checkpoints");
        return 0;
    }
    if (key == "pitlines" || key == "grid" || key == "stalls" || key == "pitboards") {
        // Number of values after the keyword; Count adds one for the keyword itself.
        const size_t n = key == "pitlines" ? 2 : key == "pitboards" ? 3 : key == "stalls" ? 5 : 6;
        if (Count(line, n + 1))
            return 1;
        for (size_t i = 0; i < n; i++) {
            if (Number(line, 1 + i, &v[i]))
                return 1;
        }
        TgnTiming& t = desc->timing;
        if (key == "pitlines") {
            t.pitIn = static_cast<float>(v[0]);
            t.pitOut = static_cast<float>(v[1]);
        } else if (key == "grid") {
            // Tested before the casts below, which drop fractions: 1.9 slots a row becomes 1, and
            // the lower limit of 1 keeps the stored row size from reaching 0.
            if (v[0] < 0 || v[0] > 50 || v[1] < 1)
                return Fail(line, "a grid has 0 to 50 slots, at least one a row");
            t.gridCount = static_cast<int>(v[0]);
            t.gridPerRow = static_cast<int>(v[1]);
            t.gridFirst = static_cast<float>(v[2]);
            t.gridRowGap = static_cast<float>(v[3]);
            t.gridLateralGap = static_cast<float>(v[4]);
            t.gridStagger = static_cast<float>(v[5]);
        } else if (key == "stalls") {
            if (v[0] < 0 || v[0] > 50)
                return Fail(line, "a pit lane has 0 to 50 stalls");
            t.stallCount = static_cast<int>(v[0]);
            t.stallFirst = static_cast<float>(v[1]);
            t.stallGap = static_cast<float>(v[2]);
            t.stallLateral = static_cast<float>(v[3]);
            t.stallAngle = static_cast<float>(v[4]);
        } else {
            t.boardLateral = static_cast<float>(v[0]);
            t.boardOffset = static_cast<float>(v[1]);
            t.boardHeight = static_cast<float>(v[2]);
        }
        t.present = true;
        return 0;
    }
    if (key == "camset")
        return CameraSet(line);
    if (key == "camera")
        return Camera(line);
    return Fail(line, "unknown statement '" + key + "'");
}

// Opens a new, empty set. Later "camera" statements go to the set opened last, so their order in
// the text decides where they belong.
int Parser::CameraSet(const Line& line)
{
    double surface = 0;
    if (Count(line, 3) || Number(line, 2, &surface))
        return 1;
    if (line.words[1].size() > 31)
        return Fail(line, "camera set names have at most 31 characters");
    if (desc->cameraSets.size() == 20)
        return Fail(line, "at most 20 camera sets");
    desc->cameraSets.push_back(TgnCameraSet{line.words[1], static_cast<int>(surface), {}});
    return 0;
}

// camera free D O H FOV START END [zoom REF MIN MAX]
// camera fixed D O H FOV START END [aim D2]   (else it looks abreast)
// camera rail|arc D D2 O H FOV START END
// START and END are "-" for a camera without limits.
int Parser::Camera(const Line& line)
{
    if (desc->cameraSets.empty())
        return Fail(line, "a camera belongs to a 'camset' above it");
    // A bare "camera" has no second word; the empty kind then falls through to the message about
    // camera kinds.
    const std::string& kind = line.words.size() > 1 ? line.words[1] : "";
    TgnCamera c{};
    const bool twoDistances = kind == "rail" || kind == "arc";
    // Any unknown kind also lands on the arc type here, and the test that follows rejects it
    // before c is used.
    c.type = kind == "free"    ? TGN_CAM_FREE
             : kind == "fixed" ? TGN_CAM_FIXED
             : kind == "rail"  ? TGN_CAM_RAIL
                               : TGN_CAM_ARC;
    if (kind != "free" && kind != "fixed" && !twoDistances)
        return Fail(line, "cameras are free, fixed, rail or arc");
    const size_t base = twoDistances ? 4 : 3; // the lateral offset's word
    // Index of the first word after END. For "free" it is 8: keyword, kind, D, O, H, FOV, START,
    // END. For "rail" and "arc" D2 shifts everything by one and it is 9.
    const size_t tail = base + 5;
    const size_t n = line.words.size();
    // The optional part counts only with its exact length: "zoom" and three numbers make 12 words
    // on a free camera, "aim" and one number make 10 on a fixed one. Every other length is
    // refused, so the fixed word positions below all exist.
    const bool zoom = c.type == TGN_CAM_FREE && n == tail + 4 && line.words[tail] == "zoom";
    const bool aim = c.type == TGN_CAM_FIXED && n == tail + 2 && line.words[tail] == "aim";
    if (n != tail && !zoom && !aim)
        return Fail(line, "a " + kind + " camera takes other values");
    double v[4];
    if (Number(line, 2, &v[0]) || (twoDistances && Number(line, 3, &v[1])) || Number(line, base, &v[2]) ||
        Number(line, base + 1, &v[3]))
        return 1;
    c.distance = static_cast<float>(v[0]);
    // With a single distance both fields hold it; an "aim" value further down replaces the second.
    c.distance2 = twoDistances ? static_cast<float>(v[1]) : c.distance;
    c.lateral = static_cast<float>(v[2]);
    c.height = static_cast<float>(v[3]);
    if (Number(line, base + 2, &v[0]))
        return 1;
    c.fov = static_cast<float>(v[0]);
    // A "-" for START means no limits, and END must then be "-" too. With a number for START, a
    // "-" for END fails as a malformed number.
    c.limits = line.words[base + 3] != "-";
    if (c.limits) {
        if (Number(line, base + 3, &v[0]) || Number(line, base + 4, &v[1]))
            return 1;
        c.start = static_cast<float>(v[0]);
        c.end = static_cast<float>(v[1]);
    } else if (line.words[base + 4] != "-") {
        return Fail(line, "limits are two numbers or '- -'");
    }
    if (zoom) {
        for (int i = 0; i < 3; i++) {
            if (Number(line, tail + 1 + i, &v[i]))
                return 1;
        }
        c.zoom = true;
        c.reference = static_cast<float>(v[0]);
        c.zoomMin = static_cast<float>(v[1]);
        c.zoomMax = static_cast<float>(v[2]);
    }
    if (aim) {
        if (Number(line, tail + 1, &v[0]))
            return 1;
        c.distance2 = static_cast<float>(v[0]);
    }
    if (c.fov <= 0 || c.fov >= 180)
        return Fail(line, "a camera's field of view lies between 0 and 180 degrees");
    std::vector<TgnCamera>& cams = desc->cameraSets.back().cameras;
    if (cams.size() == 100)
        return Fail(line, "at most 100 cameras a set");
    cams.push_back(c);
    return 0;
}

} // namespace

// Exact, case-sensitive match; -1 for an unknown name.
int TgnClassFromName(const std::string& name)
{
    for (int i = 0; i < 15; i++) {
        if (name == kClassNames[i])
            return i;
    }
    return -1;
}

// Resets desc, applies the statements in order and stops at the first error, then checks what only
// the complete description can show: required texts, arcs against their profiles, timing and
// "auto" straights. Returns 0, or 1 with a message in error.
int TgnParseDescription(const std::string& text, TgnDescription* desc, std::string* error)
{
    *desc = TgnDescription{};
    // Defaults go in before the first statement, so "asphalt" and "grid_row" are optional.
    desc->asphalt[0] = desc->asphalt[1] = 6;
    desc->gridRow = 2;
    error->clear();
    Parser parser{desc, error};
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Counts blank and comment lines too, so messages match the line numbers of an editor.
        number++;
        // The cut happens before anything else is read, so no text value can contain a '#'.
        const size_t hash = raw.find('#');
        if (hash != std::string::npos)
            raw.resize(hash);
        Line line{number, {}, ""};
        std::istringstream words(raw);
        for (std::string w; words >> w;)
            line.words.push_back(w);
        if (line.words.empty())
            continue;
        // Trimming raw first puts the keyword at position 0, so its length is the offset of the
        // rest. "  name  Old  Ring " leaves "Old  Ring" with the inner spaces kept.
        line.rest = Trim(Trim(raw).substr(line.words[0].size()));
        if (parser.Statement(line))
            return 1;
    }
    Line end{number, {"end"}, ""};
    if (desc->id.empty() || desc->name.empty() || desc->shortName.empty() || desc->pic.empty() || desc->picInfo.empty())
        return parser.Fail(end, "track, name, short_name, pic and pic_info are all required");
    if (desc->segments.empty())
        return parser.Fail(end, "the main line has no segments");
    int autos = 0;
    for (const TgnSegment& s : desc->segments) {
        autos += s.autoLength ? 1 : 0;
        if (s.kind != TGN_ARC)
            continue;
        // The inner side of an arc must stay short of its centre or the
        // ground would fold over itself.
        const int inner = s.angle > 0 ? 1 : 0;
        float extent = desc->asphalt[inner];
        for (const TgnBand& b : desc->profiles[s.profile].side[inner])
            extent += b.width;
        // The 5 % margin keeps the innermost edge clear of the centre. With 6 m of asphalt and
        // bands of 1 m and 5 m the extent is 12: a radius of 12 allows 11.4 and fails, a radius of
        // 13 allows 12.35 and passes.
        if (extent >= s.radius * 0.95)
            return parser.Fail(Line{s.line, {"arc"}, ""}, "the inner side of the arc reaches its centre");
    }
    const TgnTiming& t = desc->timing;
    // A fourth split is already refused while parsing, so this catches one, two or none.
    if (t.present && t.splits.size() != 3)
        return parser.Fail(end, "timing needs three split lines");
    if (t.present && t.stallCount > 0 && !desc->pit.present)
        return parser.Fail(end, "pit stalls need a pit lane");
    // Two unknown lengths are what closing the loop in the plane can solve for; with none, the
    // lengths are taken as written.
    if (autos != 0 && autos != 2)
        return parser.Fail(end, "either no straight or exactly two are 'auto'");
    return 0;
}

// Reads the whole file into memory and hands it to TgnParseDescription. If the file cannot be
// opened, desc is left as it was.
int TgnLoadDescription(const char* path, TgnDescription* desc, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = std::string("cannot read ") + path;
        return 1;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return TgnParseDescription(text.str(), desc, error);
}
