// The short text description of a track that trackgen turns into the track's
// files: names for the catalogue, materials, cross-section profiles, the main
// line as straights and arcs with heights, and the pit lane.
#pragma once

#include <string>
#include <vector>

struct TgnBand {
    int cls;     // surface class 0..14
    float width; // metres across the track
};

// Bands beyond the asphalt edges, listed outwards; side 0 towards negative
// lateral offsets, side 1 towards positive ones.
struct TgnProfile {
    std::string name;
    std::vector<TgnBand> side[2];
};

struct TgnMaterial {
    std::string name; // "" for the material classes 10..14 bind to
    float amplitude[4];
    float wavelength[4];
};

enum { TGN_STRAIGHT = 0, TGN_ARC = 1 };

struct TgnSegment {
    int kind;
    bool autoLength; // straights: length solved so that the loop closes
    double length;   // straights
    double angle;    // arcs: degrees, positive turns towards positive lateral
    double radius;   // arcs: unsigned
    float endHeight;
    int profile; // index into the profiles
    int line;    // line of the description, for messages
};

struct TgnPitLane {
    bool present;
    int side;        // 0 negative, 1 positive lateral offsets
    float width;     // lane width
    float gap;       // from the track's edge band to the lane, along its middle
    float leave;     // centre distances: the lane leaves the track,
    float entryEnd;  // reaches its full gap,
    float exitStart; // turns back,
    float rejoin;    // and meets the track again
};

// A timing line across the main line at a centre distance, from lateral
// offset left to right (the lower first, so that riding forward crosses it
// from its negative to its positive side).
struct TgnTimingLine {
    float distance, left, right;
};

struct TgnCheckpoint {
    TgnTimingLine line;
    float penalty; // seconds
};

// The race definition: lines, grid, pit stalls and boards, checkpoints.
struct TgnTiming {
    bool present;
    TgnTimingLine finish, speedTrap;
    std::vector<TgnTimingLine> splits; // three
    float pitIn, pitOut;               // centre distances of the lines across the pit lane
    int gridCount, gridPerRow;         // slots behind the finish line
    float gridFirst, gridRowGap, gridLateralGap, gridStagger;
    int stallCount; // along the pit lane
    float stallFirst, stallGap, stallLateral, stallAngle;
    float boardLateral, boardOffset, boardHeight; // a board per stall, offset along from its front
    std::vector<TgnCheckpoint> checkpoints;
};

// A trackside camera placed by centre distance, lateral offset and height
// above the centre line; the camera file writer turns these into positions
// and aims.
enum { TGN_CAM_FREE = 0, TGN_CAM_FIXED = 1, TGN_CAM_RAIL = 2, TGN_CAM_ARC = 3 };

struct TgnCamera {
    int type;
    float distance;  // where it stands; rail and arc: where they start
    float distance2; // rail and arc: where they end; fixed: where it looks
    float lateral, height, fov;
    bool limits;
    float start, end; // centre distances it serves; negative counts back from the finish
    bool zoom;
    float reference, zoomMin, zoomMax;
};

struct TgnCameraSet {
    std::string name;
    int surface; // 1 on the track's layer surfaces, 0 off them
    std::vector<TgnCamera> cameras;
};

struct TgnDescription {
    std::string id;
    std::string name;
    std::string shortName;
    std::string pic;
    std::string picInfo;
    std::string author, location; // "" leaves them out of the INI
    float altitude = 0;           // metres; 0 leaves it out
    float startX, startZ, startHeading;
    float asphalt[2]; // asphalt half widths towards each side
    float gridRow;    // row length of the condition grids
    std::vector<TgnMaterial> materials;
    std::vector<TgnProfile> profiles;
    std::vector<TgnSegment> segments;
    TgnPitLane pit;
    TgnTiming timing;
    std::vector<TgnCameraSet> cameraSets;
};

// Surface class of a class name ("asphalt", "kerb", "gravel" ...); -1 when
// unknown.
int TgnClassFromName(const std::string& name);

// Parses a description; 0, or 1 with a message naming the line.
int TgnParseDescription(const std::string& text, TgnDescription* desc, std::string* error);
// Reads and parses a description file.
int TgnLoadDescription(const char* path, TgnDescription* desc, std::string* error);
