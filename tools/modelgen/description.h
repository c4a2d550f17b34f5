// The short text description of one content item that modelgen turns into
// model files: textures with their patterns, materials, scenes of nodes and
// primitives, whole scenes copied as parts of a bigger one, level lists,
// animation sets and paints. One command a line, words split at blanks
// ("quoted words" may hold blanks), '#' starts a comment. Lengths are metres,
// angles degrees, colours 0..255 for textures and 0..1 for materials.
//
//   edf FILE                      following scenes go into this EDF file
//   scene NAME                    a new scene of the current EDF
//   texture NAME W H [alpha A] [flags F] PATTERN WORDS...
//   frame PATTERN WORDS...        an extra frame of the last texture
//   specular SHININESS [W H PATTERN WORDS...]  shading of the last texture,
//                                 with a specular map "<name>_spec"
//   emission R G B                emission colour of the last texture
//   material NAME TEXTURE|- R G B [flags F]
//   node NAME PARENT|- X Y Z [RX RY RZ]
//   bone NAME PARENT|- X Y Z [RX RY RZ]     a node the skin follows
//   joint NAME PARENT|- X Y Z     a bone placed in model space, unturned
//   skin NAME                     a root node holding the skinned mesh
//   box NODE MATERIAL X Y Z SX SY SZ [RX RY RZ]
//   cylinder NODE MATERIAL X Y Z R0 R1 LENGTH SEGMENTS [RX RY RZ]  along x
//   torus NODE MATERIAL X Y Z MAJOR MINOR SEGMENTS SIDES [RX RY RZ] about x
//   ellipsoid NODE MATERIAL X Y Z RX RY RZ SEGMENTS RINGS [AX AY AZ]
//   limb BONE MATERIAL X0 Y0 Z0 X1 Y1 Z1 R0 R1 SEGMENTS
//   loft NODE MATERIAL SEGMENTS [X Y Z [RX RY RZ]]  a closed surface swept
//                                 along z through the "section Z Y HALFWIDTH
//                                 TOP [BOTTOM [POWER]]" lines that follow
//                                 (see MdgSection), normals smoothed
//   quad NODE MATERIAL X Y Z W H [RX RY RZ]   one face towards +z
//   dome NODE MATERIAL X Y Z RX RY RZ SEGMENTS RINGS  a sky, facing inward
//   cloth NODE MATERIAL X Y Z W H COLUMNS ROWS [RX RY RZ]  a sheet seen from
//                                 both sides, towards +z and -z
//   wave NODE KEYS AMPLITUDE WAVES  a morph target of NODE: a wave running
//                                 along x from its hoist, KEYS shapes over one
//                                 cycle, AMPLITUDE metres at the far end
//   part SCENE NODE PARENT|- X Y Z [RX RY RZ]  a copy of an earlier scene
//                                 of this EDF under a new node
//   hrc FILE                      a level list; "level EDF SCENE SWITCH" lines
//   anm FILE SKELETON             an animation set for the scene SKELETON
//                                 ("description:scene", from the data root)
//   animation NAME FRAMES         "track NODE RX RY RZ [| RX RY RZ]..." lines,
//                                 one rotation from rest per frame, each
//                                 optionally followed by DX DY DZ, a move
//                                 from rest in the parent's frame
//   map FILE                      a track file: its one scene holds the
//                                 trackside objects
//   surface CLASS MATERIAL [static]  the ribbon's material of a surface
//                                 class; static chunks take the shadows
//   site NAME DISTANCE LATERAL HEIGHT [TURN]  a root node beside the track:
//                                 x towards the positive lateral side, y up
//   surface CLASS MATERIAL        material of a surface class of the track's
//                                 ribbon ("pit" for the pit lane)
//   object NODE FILE FLAG [KEY VALUE]...  an animated object of the track's
//                                 object list at the node's origin: FLAG 0
//                                 turning, 1 wind-animated; the pairs become
//                                 its keys ("rot_axis 0,1,0")
//   animate TEXTURE LOOP          a texture animation of the track's own
//                                 materials in the object list (ms a loop)
//   shade NODE X Y Z SX SY SZ VALUE  a box (centre, size) in a node's frame
//                                 whose light-volume cells hold VALUE
//                                 (0..255: how much direct light is lost)
//   pnt FILE MODEL                a paint; "paint TEXTURE PATTERN WORDS..."
//                                 lines repaint textures of this description
//   wss FILE SCENE NODE...        a rain-drop surface of the nodes of a scene
//                                 of the current EDF, one part a node
//   image FILE W H [alpha A] PATTERN WORDS...  a plain TGA image (effects)
//   plants PICTURES DENSITY HEIGHT HEIGHT_DIFF WIDTH WIDTH_DIFF FROM TO [maps]
//                                 a vegetation group of a map on the grass
//                                 verges (see vegetation_content.h)
#pragma once

#include "tools/modelgen/model.h"
#include "tools/modelgen/model_writer.h"
#include "tools/modelgen/vegetation_content.h"

#include <string>
#include <vector>

struct MdgEdfFile {
    std::string file;
    std::vector<MdgScene> scenes;
    bool map = false; // a track file's objects, written by the track builder
};

struct MdgSurfaceMaterial {
    std::string cls;    // a surface class name, or "pit"
    int material;       // in the map's scene
    bool still = false; // "static": its chunks take the projected shadows
};

struct MdgAnmFile {
    std::string file;
    std::vector<MdgAnimation> animations;
};

struct MdgPntFile {
    std::string file, model;
    std::vector<MdgTexture> textures;
};

struct MdgHrcFile {
    std::string file;
    std::vector<MdgLevel> levels;
};

struct MdgWssFile {
    std::string file;
    size_t edf; // index into the item's EDF files
    std::string scene;
    std::vector<std::string> nodes;
};

struct MdgImageFile {
    std::string file;
    int width, height;
    MdgImage image;
};

struct MdgShade {
    std::string node;
    float centre[3], size[3];
    int value;
};

struct MdgObject {
    std::string node, file;
    int flag;
    std::vector<std::pair<std::string, std::string>> keys;
};

struct MdgItem {
    std::vector<MdgEdfFile> edfs;
    std::vector<MdgAnmFile> anms;
    std::vector<MdgPntFile> pnts;
    std::vector<MdgHrcFile> hrcs;
    std::vector<MdgSurfaceMaterial> surfaces;
    std::vector<MdgWssFile> wsss;
    std::vector<MdgImageFile> images;
    std::vector<MdgShade> shades;
    std::vector<MdgObject> objects;
    std::vector<std::pair<std::string, int>> animations; // track texture, loop ms
    std::vector<MdgPlants> plants;                       // vegetation groups on the verges
};

// Where a site lies: the frame at a centre distance and lateral offset,
// raised by a height; false when the item has no track.
using MdgSiteFn = bool (*)(const void* context, float distance, float lateral, float height, Mat4* out);

// Parses a description; dataRoot resolves the skeletons of animation sets.
// 0, or 1 with a message naming the line.
int MdgParseItem(const std::string& text, const std::string& dataRoot, MdgItem* item, std::string* error,
                 MdgSiteFn site = nullptr, const void* siteContext = nullptr);
// Reads and parses a description file.
int MdgLoadItem(const std::string& path, const std::string& dataRoot, MdgItem* item, std::string* error,
                MdgSiteFn site = nullptr, const void* siteContext = nullptr);

// Writes every file of the item but its track files into folder; 0, or 1 with a message.
int MdgWriteItem(const MdgItem& item, const std::string& folder, std::string* error);

// Writes bytes to a file, creating its folder; 0, or 1 with a message.
int MdgWriteFile(const std::string& path, const void* data, size_t size, std::string* error);
