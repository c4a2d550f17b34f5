// Description parser and item writer.
#include "tools/modelgen/description.h"

#include "tools/modelgen/effect_files.h"

#include "engine/core/rotation.h"
#include "tools/modelgen/mesh_build.h"
#include "tools/modelgen/texture_gen.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <strings.h>

namespace {

// Turns the text of an item description into an MdgItem and writes that item's files. MdgLoadItem
// reads the text and MdgParseItem feeds it line by line to a Parser, whose Line picks the handler
// by the first word. Handlers work on the latest edf, scene, texture, loft, anm or animation, so
// the order of lines carries meaning and a name must be defined before it is used. Scenes hold
// textures by name until the whole text is read; then the definitions are copied in and each scene
// is finished. MdgWriteItem takes a parsed item and stops at the first file that fails.
struct MaterialDef {
    std::string texture; // "" for none
    float colour[3];
    int32_t flags;
};

// Words of a line: blanks split, double quotes group, '#' ends the line.
std::vector<std::string> Words(const std::string& line)
{
    // A quote groups only at the start of a word: ab"c d" gives the two words ab"c and d". A '#'
    // inside quotes is kept as text, while elsewhere it ends both the word and the line.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '#')
            break;
        // The carriage return counts as a blank because files are opened in binary mode, so lines
        // ending in CR LF would otherwise carry it into their last word.
        if (c == ' ' || c == '\t' || c == '\r') {
            i++;
            continue;
        }
        std::string w;
        if (c == '"') {
            // A quote that is never closed takes the rest of the line. An empty pair of quotes
            // still gives a word, an empty one, which is why the number readers test for it.
            const size_t end = line.find('"', i + 1);
            w = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? line.size() : end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
                w += line[i++];
        }
        out.push_back(w);
    }
    return out;
}

// Takes the word as a number only if all of it was read, so 1.5m is refused. strtod also accepts
// "inf" and "nan"; the finite test keeps those out of the geometry.
bool ToFloat(const std::string& w, float* out)
{
    char* end = nullptr;
    const double v = std::strtod(w.c_str(), &end);
    // An empty word leaves end at the terminating zero, just as a full read does, so it needs its
    // own test.
    if (w.empty() || *end != 0 || !std::isfinite(v))
        return false;
    *out = static_cast<float>(v);
    return true;
}

// Output files stay inside the item's folder.
bool SafeName(const std::string& name)
{
    // Subfolders are allowed, as in sub/a.edf, but a leading slash, a backslash or two dots
    // anywhere refuse the name, even in a..b.
    return !name.empty() && name[0] != '/' && name.find("..") == std::string::npos &&
           name.find('\\') == std::string::npos;
}

// Base 0 lets flags be written in hex: 0x10 gives 16. A leading zero means octal, so 010 gives 8.
// The range is tested on the long before the value is narrowed.
bool ToInt(const std::string& w, int* out)
{
    char* end = nullptr;
    const long v = std::strtol(w.c_str(), &end, 0);
    if (w.empty() || *end != 0 || v < -0x7FFFFFFF || v > 0x7FFFFFFF)
        return false;
    *out = static_cast<int>(v);
    return true;
}

// State carried from line to line while one text is parsed. The handlers return false after
// leaving a message in error, and the first failure ends the parse, so a handler need not undo
// what it has already added to the item.
struct Parser {
    std::string dataRoot;
    MdgItem* item;
    std::string error;

    // lastTexture points into this map. Inserting other textures does not move a map's elements,
    // so the pointer stays good while more are defined.
    std::map<std::string, MdgTexture> textures; // definitions by name
    std::vector<std::string> textureOrder;
    std::map<std::string, MaterialDef> materials;
    MdgTexture* lastTexture = nullptr;
    // Per scene of every EDF: material name -> index in the scene.
    std::vector<std::vector<std::map<std::string, int>>> sceneMaterials;
    // Points into the vector of the latest anm. Animation sets it anew after each push_back, which
    // may move the elements, and Anm clears it so that a track cannot land in the previous file's
    // animation.
    MdgAnimation* animation = nullptr;
    // A copy, since the item it comes from lives only as long as the call to Anm.
    std::vector<MdgNode> skeleton; // rest nodes of the current animation set
    MdgSiteFn site = nullptr;
    const void* siteContext = nullptr;
    // A loft gathers its section lines until the next other line.
    bool loftOpen = false;
    // loftLine remembers where the loft began: its errors come up only at the line that closes it,
    // which may be far below.
    int loftNode = 0, loftMaterial = 0, loftLine = 0;
    MdgPrimitive loft{};
    int lineNumber = 0;

    // The scene that lines now add to, or null before the first one and again right after a new
    // edf or map line. The pointer holds only until another scene or edf is pushed, so it is
    // fetched afresh by each handler.
    MdgScene* Scene()
    {
        if (item->edfs.empty() || item->edfs.back().scenes.empty())
            return nullptr;
        return &item->edfs.back().scenes.back();
    }

    // Returns false so that a handler can report and leave in one statement.
    bool Fail(const std::string& message)
    {
        error = message;
        return false;
    }

    // Floats of words[first, first + n).
    bool Floats(const std::vector<std::string>& w, size_t first, size_t n, float* out)
    {
        // Missing words fail as well as malformed ones, so callers may ask for numbers beyond the
        // end of the line. The message quotes the word only if there is one.
        for (size_t i = 0; i < n; i++)
            if (first + i >= w.size() || !ToFloat(w[first + i], &out[i]))
                return Fail("expected a number" + (first + i < w.size() ? ": " + w[first + i] : std::string()));
        return true;
    }

    // X Y Z [RX RY RZ] from words[first]; exactly 3 or 6 numbers to the end.
    bool Placement(const std::vector<std::string>& w, size_t first, Mat4* out)
    {
        // The callers have checked that the line reaches first; a shorter one would wrap this
        // unsigned difference. With three numbers the angles stay at the zeros of v.
        const size_t n = w.size() - first;
        float v[6] = {};
        if ((n != 3 && n != 6) || !Floats(w, first, n, v))
            return Fail("expected X Y Z and optionally RX RY RZ");
        *out = MdgPlace(v[0], v[1], v[2], v[3], v[4], v[5]);
        return true;
    }

    // Index of the node in the current scene, or a negative number if there is no such node or no
    // scene; callers test for both at once.
    int Node(const std::string& name)
    {
        const MdgScene* s = Scene();
        return s ? MdgFindNode(*s, name) : -1;
    }

    // Index of a material in the current scene, added (with its texture) on
    // first use.
    bool Material(const std::string& name, int* out)
    {
        MdgScene* s = Scene();
        // Kept in step with the edfs and their scenes: an edf line adds an outer entry and a scene
        // line an inner one, so back().back() belongs to the scene that Scene() returns. Callers
        // must have made sure that there is a scene.
        auto& map = sceneMaterials.back().back();
        const auto found = map.find(name);
        if (found != map.end()) {
            *out = found->second;
            return true;
        }
        const auto def = materials.find(name);
        if (def == materials.end())
            return Fail("unknown material " + name);
        // The one colour of the material line serves as both ambient and diffuse.
        MdgMaterial m;
        m.flags = def->second.flags;
        for (int k = 0; k < 3; k++)
            m.ambient[k] = m.diffuse[k] = def->second.colour[k];
        if (!def->second.texture.empty())
            m.texture = SceneTexture(s, def->second.texture);
        s->materials.push_back(m);
        *out = static_cast<int>(s->materials.size()) - 1;
        map[name] = *out;
        return true;
    }

    // 1-based texture number in the scene, by name; the definition is filled
    // in when the item is complete.
    static int SceneTexture(MdgScene* s, const std::string& name)
    {
        // MdgFindTexture counts from 0 and the material from 1: a texture found at 2 is numbered
        // 3. For a new stub the size after the push is already its number.
        const int t = MdgFindTexture(*s, name);
        if (t >= 0)
            return t + 1;
        MdgTexture stub;
        stub.name = name;
        s->textures.push_back(stub);
        return static_cast<int>(s->textures.size());
    }

    bool Texture(const std::vector<std::string>& w)
    {
        if (w.size() < 5)
            return Fail("texture NAME W H [alpha A] [flags F] PATTERN ...");
        MdgTexture t;
        t.name = w[1];
        if (!ToInt(w[2], &t.width) || !ToInt(w[3], &t.height))
            return Fail("texture sides must be numbers");
        // Options may come in either order before the pattern. In "texture T 64 64 alpha 128 flags
        // 1 PATTERN" the index goes from 4 to 6 to 8, and the words from 8 on describe the image.
        // An alpha of -1 means that none was given.
        size_t i = 4;
        int alpha = -1;
        while (i + 1 < w.size() && (w[i] == "alpha" || w[i] == "flags")) {
            int v = 0;
            if (!ToInt(w[i + 1], &v))
                return Fail("expected a number after " + w[i]);
            if (w[i] == "alpha") {
                if (v < 0 || v > 255)
                    return Fail("alpha must be 0..255");
                alpha = v;
            } else {
                t.flags = v;
            }
            i += 2;
        }
        if (textures.count(t.name))
            return Fail("texture " + t.name + " defined twice");
        // MdgMakeImage returns nonzero on failure and has then filled error itself, so no further
        // message is set here.
        if (MdgMakeImage(&t.base, t.width, t.height, alpha, {w.begin() + static_cast<long>(i), w.end()}, &error))
            return false;
        textureOrder.push_back(t.name);
        // From here on frame, specular and emission lines change the stored definition, not the
        // local copy.
        lastTexture = &(textures[t.name] = t);
        return true;
    }

    bool Frame(const std::vector<std::string>& w)
    {
        if (!lastTexture)
            return Fail("frame without a texture");
        MdgImage image;
        // A frame line has no alpha of its own: it takes over the one of the base image, read from
        // the fourth byte of its first pixel, so that all frames share the size and the alpha of
        // their texture.
        const int alpha = lastTexture->base.format == MDG_PIXELS_RGBA ? lastTexture->base.pixels[3] : -1;
        if (MdgMakeImage(&image, lastTexture->width, lastTexture->height, alpha, {w.begin() + 1, w.end()}, &error))
            return false;
        lastTexture->frames.push_back(image);
        return true;
    }

    // Shininess alone is enough; a map is made only if more words follow. The map has its own
    // width and height, independent of the texture's, and is named after the texture with _spec
    // added.
    bool Specular(const std::vector<std::string>& w)
    {
        if (!lastTexture)
            return Fail("specular without a texture");
        MdgShading& s = lastTexture->shading;
        if (w.size() < 2 || !ToFloat(w[1], &s.shininess))
            return Fail("specular SHININESS [W H PATTERN ...]");
        s.present = true;
        if (w.size() > 2) {
            if (w.size() < 5 || !ToInt(w[2], &s.specularMapWidth) || !ToInt(w[3], &s.specularMapHeight))
                return Fail("specular map needs W H PATTERN");
            s.specularMapName = lastTexture->name + "_spec";
            if (MdgMakeImage(&s.specularMap, s.specularMapWidth, s.specularMapHeight, -1, {w.begin() + 4, w.end()},
                             &error))
                return false;
        }
        return true;
    }

    bool Emission(const std::vector<std::string>& w)
    {
        if (!lastTexture)
            return Fail("emission without a texture");
        MdgShading& s = lastTexture->shading;
        if (w.size() != 4 || !Floats(w, 1, 3, s.emissionColour))
            return Fail("emission R G B");
        s.present = true;
        // Shares the shading record with specular, so both lines may follow one texture in either
        // order without undoing each other.
        s.emission = true;
        return true;
    }

    // Six words, or eight with flags. The texture must be defined already, and the fill at the end
    // of MdgParseItem relies on that. A later line with the same name replaces the definition, but
    // a scene that has used the name keeps the material it was given.
    bool MaterialLine(const std::vector<std::string>& w)
    {
        MaterialDef m{};
        if ((w.size() != 6 && w.size() != 8) || !Floats(w, 3, 3, m.colour))
            return Fail("material NAME TEXTURE|- R G B [flags F]");
        if (w.size() == 8 && (w[6] != "flags" || !ToInt(w[7], &m.flags)))
            return Fail("expected flags F");
        if (w[2] != "-") {
            if (!textures.count(w[2]))
                return Fail("unknown texture " + w[2]);
            m.texture = w[2];
        }
        materials[w[1]] = m;
        return true;
    }

    // Serves three commands: node, bone, and joint, which is a bone given in model space. The
    // parent must come earlier in the same scene, or be "-" for a root.
    bool NodeLine(const std::vector<std::string>& w, bool bone, bool absolute)
    {
        MdgScene* s = Scene();
        if (!s)
            return Fail(w[0] + " outside a scene");
        if (w.size() < 6)
            return Fail(w[0] + " NAME PARENT X Y Z [RX RY RZ]");
        if (Node(w[1]) >= 0)
            return Fail("node " + w[1] + " defined twice");
        const int parent = w[2] == "-" ? -1 : Node(w[2]);
        if (w[2] != "-" && parent < 0)
            return Fail("unknown node " + w[2]);
        Mat4 local;
        if (!Placement(w, 3, &local))
            return false;
        // A joint takes a position only, without angles. With an unrotated parent at 0 1 0, a
        // joint at 0 1.5 0 is stored as 0 0.5 0 relative to that parent. Without a parent the
        // position is already the local one.
        if (absolute) {
            if (w.size() != 6)
                return Fail("joint NAME PARENT X Y Z");
            // Model-space position: relative to the parent's rest frame.
            if (parent >= 0) {
                Mat4 inverse;
                const Mat4 world = MdgNodeWorld(*s, parent);
                Mat4InverseRigid(&inverse, &world);
                Mat4Mul(&local, &inverse, &local);
            }
        }
        MdgAddNode(s, w[1], parent, local, bone);
        return true;
    }

    bool Image(const std::vector<std::string>& w)
    {
        MdgImageFile f{};
        if (w.size() < 6 || !SafeName(w[1]) || !ToInt(w[2], &f.width) || !ToInt(w[3], &f.height))
            return Fail("image FILE W H [alpha A] PATTERN ...");
        f.file = w[1];
        size_t i = 4;
        int alpha = -1;
        // Unlike a texture, an image takes no flags, and a pattern word must still follow the
        // alpha value, hence the test of i + 2.
        if (w[i] == "alpha") {
            if (i + 2 >= w.size() || !ToInt(w[i + 1], &alpha) || alpha < 0 || alpha > 255)
                return Fail("alpha must be 0..255");
            i += 2;
        }
        if (MdgMakeImage(&f.image, f.width, f.height, alpha, {w.begin() + static_cast<long>(i), w.end()}, &error))
            return false;
        item->images.push_back(f);
        return true;
    }

    bool Skin(const std::vector<std::string>& w)
    {
        MdgScene* s = Scene();
        if (!s || w.size() != 2)
            return Fail("skin NAME inside a scene");
        // The skin's node is found by its flag, so a second skin line is refused whatever its
        // name.
        for (const MdgNode& n : s->nodes)
            if (n.flags & MDG_NODE_SKINNED)
                return Fail("one skin a scene");
        Mat4 identity;
        Mat4Identity(&identity);
        MdgSetSkin(s, MdgAddNode(s, w[1], -1, identity, false));
        return true;
    }

    // Reads one shape into a primitive and has it added to the node's mesh. Each branch checks its
    // word count, since the optional three angles are told only by the count, and the shared
    // limits are tested once after the branches.
    bool Primitive(const std::vector<std::string>& w)
    {
        MdgScene* s = Scene();
        if (!s)
            return Fail(w[0] + " outside a scene");
        if (w.size() < 3)
            return Fail(w[0] + " NODE MATERIAL ...");
        const int node = Node(w[1]);
        if (node < 0)
            return Fail("unknown node " + w[1]);
        // Looked up before the shape is checked, so the material joins the scene here; if the
        // shape then fails, the whole parse fails with it.
        int material = 0;
        if (!Material(w[2], &material))
            return false;
        MdgPrimitive p{};
        // Twelve places cover the longest line, an ellipsoid with angles, which has eleven
        // numbers.
        float v[12] = {};
        const size_t n = w.size() - 3;
        // rot is the index of the first angle and also the count of numbers without angles. A box
        // has 6 or 9 numbers: with 9 the angles are v[6] to v[8], with 6 they are zero.
        auto placeAt = [&](size_t rot) {
            p.place =
                MdgPlace(v[0], v[1], v[2], n > rot ? v[rot] : 0, n > rot ? v[rot + 1] : 0, n > rot ? v[rot + 2] : 0);
        };
        if (w[0] == "box") {
            if (n != 6 && n != 9)
                return Fail("box NODE MATERIAL X Y Z SX SY SZ [RX RY RZ]");
            if (!Floats(w, 3, n, v))
                return false;
            p.shape = MDG_BOX;
            p.size[0] = v[3];
            p.size[1] = v[4];
            p.size[2] = v[5];
            placeAt(6);
        } else if (w[0] == "cylinder") {
            if (n != 7 && n != 10)
                return Fail("cylinder NODE MATERIAL X Y Z R0 R1 LENGTH SEGMENTS [RX RY RZ]");
            if (!Floats(w, 3, n, v))
                return false;
            p.shape = MDG_CYLINDER;
            p.radius[0] = v[3];
            p.radius[1] = v[4];
            p.length = v[5];
            p.segments = static_cast<int>(v[6]);
            placeAt(7);
        } else if (w[0] == "torus") {
            if (n != 7 && n != 10)
                return Fail("torus NODE MATERIAL X Y Z MAJOR MINOR SEGMENTS SIDES [RX RY RZ]");
            if (!Floats(w, 3, n, v))
                return false;
            p.shape = MDG_TORUS;
            p.radius[0] = v[3];
            p.radius[1] = v[4];
            p.segments = static_cast<int>(v[5]);
            p.sides = static_cast<int>(v[6]);
            placeAt(7);
        } else if (w[0] == "ellipsoid") {
            if (n != 8 && n != 11)
                return Fail("ellipsoid NODE MATERIAL X Y Z RX RY RZ SEGMENTS RINGS [AX AY AZ]");
            if (!Floats(w, 3, n, v))
                return false;
            p.shape = MDG_ELLIPSOID;
            p.size[0] = v[3];
            p.size[1] = v[4];
            p.size[2] = v[5];
            p.segments = static_cast<int>(v[6]);
            p.sides = static_cast<int>(v[7]);
            placeAt(8);
        } else if (w[0] == "quad") {
            if (n != 5 && n != 8)
                return Fail("quad NODE MATERIAL X Y Z W H [RX RY RZ]");
            if (!Floats(w, 3, n, v))
                return false;
            p.shape = MDG_QUAD;
            p.size[0] = v[3];
            p.size[1] = v[4];
            // A flat shape has no third size. One is put there so that the test for positive sizes
            // below lets it pass; cloth does the same.
            p.size[2] = 1;
            placeAt(5);
        } else if (w[0] == "cloth") {
            if (n != 7 && n != 10)
                return Fail("cloth NODE MATERIAL X Y Z W H COLUMNS ROWS [RX RY RZ]");
            if (!Floats(w, 3, n, v))
                return false;
            p.shape = MDG_CLOTH;
            p.size[0] = v[3];
            p.size[1] = v[4];
            p.size[2] = 1;
            p.segments = static_cast<int>(v[5]);
            p.sides = static_cast<int>(v[6]);
            // Cloth has its own limits because one column or row is enough for it, so it is left
            // out of the shared test that asks for three segments.
            if (p.segments < 1 || p.segments > 256 || p.sides < 1 || p.sides > 256)
                return Fail("columns and rows must be 1..256");
            placeAt(7);
        } else if (w[0] == "dome") {
            if (n != 8)
                return Fail("dome NODE MATERIAL X Y Z RX RY RZ SEGMENTS RINGS");
            if (!Floats(w, 3, n, v))
                return false;
            p.shape = MDG_DOME;
            p.size[0] = v[3];
            p.size[1] = v[4];
            p.size[2] = v[5];
            p.segments = static_cast<int>(v[6]);
            p.sides = static_cast<int>(v[7]);
            // A dome line has exactly 8 numbers, so this always gives zero angles.
            placeAt(8);
        } else {
            // What is left is limb, as Line sends no other words here. It is given by its two ends
            // instead of a place and angles, with a radius for each end.
            if (n != 9)
                return Fail("limb BONE MATERIAL X0 Y0 Z0 X1 Y1 Z1 R0 R1 SEGMENTS");
            if (!Floats(w, 3, n, v))
                return false;
            p.shape = MDG_LIMB;
            for (int k = 0; k < 3; k++) {
                p.from[k] = v[k];
                p.to[k] = v[3 + k];
            }
            p.radius[0] = v[6];
            p.radius[1] = v[7];
            p.segments = static_cast<int>(v[8]);
        }
        if (p.shape != MDG_BOX && p.shape != MDG_QUAD && p.shape != MDG_CLOTH && (p.segments < 3 || p.segments > 256))
            return Fail("segments must be 3..256");
        if ((p.shape == MDG_TORUS || p.shape == MDG_ELLIPSOID || p.shape == MDG_DOME) && (p.sides < 2 || p.sides > 256))
            return Fail("sides and rings must be 2..256");
        // Cylinder, torus and limb are measured by radii and leave size unset, so the test of
        // sizes must pass them over.
        const bool sized = p.shape == MDG_BOX || p.shape == MDG_ELLIPSOID || p.shape == MDG_QUAD ||
                           p.shape == MDG_DOME || p.shape == MDG_CLOTH;
        for (float x : {p.size[0], p.size[1], p.size[2]})
            if (sized && !(x > 0))
                return Fail("sizes must be positive");
        // Both radii must be positive, so a cylinder cannot run to a point with a radius of 0.
        // Only the cylinder has a length to test; a limb's follows from its ends.
        if ((p.shape == MDG_CYLINDER || p.shape == MDG_LIMB || p.shape == MDG_TORUS) &&
            (!(p.radius[0] > 0) || !(p.radius[1] > 0) || (p.shape == MDG_CYLINDER && !(p.length > 0))))
            return Fail("radii and lengths must be positive");
        if (MdgAddPrimitive(s, node, material, p, &error))
            return false;
        return true;
    }

    // loft NODE MATERIAL SEGMENTS [X Y Z [RX RY RZ]]: sections follow.
    bool Loft(const std::vector<std::string>& w)
    {
        if (!Scene())
            return Fail("loft outside a scene");
        // Guarded because the subtraction would wrap on a short line. The count test further down
        // still reports that line.
        const size_t n = w.size() < 4 ? 0 : w.size() - 4;
        float v[6] = {};
        int segments = 0;
        if (w.size() < 4 || (n != 0 && n != 3 && n != 6) || !ToInt(w[3], &segments))
            return Fail("loft NODE MATERIAL SEGMENTS [X Y Z [RX RY RZ]]");
        if (!Floats(w, 4, n, v))
            return false;
        loftNode = Node(w[1]);
        if (loftNode < 0)
            return Fail("unknown node " + w[1]);
        if (!Material(w[2], &loftMaterial))
            return false;
        if (segments < 3 || segments > 256)
            return Fail("segments must be 3..256");
        // Starts from a fresh primitive so that no sections of an earlier loft remain. Nothing is
        // added to the scene until FinishLoft.
        loft = MdgPrimitive{};
        loft.shape = MDG_LOFT;
        loft.segments = segments;
        loft.place = MdgPlace(v[0], v[1], v[2], v[3], v[4], v[5]);
        loftOpen = true;
        loftLine = lineNumber;
        return true;
    }

    // section Z Y HALFWIDTH TOP [BOTTOM [POWER]]
    bool Section(const std::vector<std::string>& w)
    {
        if (!loftOpen)
            return Fail("section outside a loft");
        const size_t n = w.size() - 1;
        float v[6] = {};
        if (n < 4 || n > 6)
            return Fail("section Z Y HALFWIDTH TOP [BOTTOM [POWER]]");
        if (!Floats(w, 1, n, v))
            return false;
        // A missing bottom takes the value of top, and a missing power is 2. So "section 0 0.5 0.2
        // 0.1" has z 0, y 0.5, half width 0.2, and 0.1 for both top and bottom.
        const MdgSection c{v[0], v[1], v[2], v[3], n > 4 ? v[4] : v[3], n > 5 ? v[5] : 2.0f};
        if (c.halfWidth < 0 || c.top < 0 || c.bottom < 0)
            return Fail("section sizes must not be negative");
        if (!(c.power >= 1 && c.power <= 16))
            return Fail("a section's power must be 1..16");
        // Strictly increasing: two sections at the same z are refused too.
        if (!loft.sections.empty() && !(c.z > loft.sections.back().z))
            return Fail("sections must follow one another along z");
        loft.sections.push_back(c);
        return true;
    }

    // Builds the open loft once its sections are in.
    bool FinishLoft()
    {
        if (!loftOpen)
            return true;
        // Closed before the checks and the build, so the loft is added once even though this runs
        // ahead of each line other than a section and again at the end of the text. Scene() is
        // still the loft's own scene, as a new scene line closes the loft first.
        loftOpen = false;
        if (loft.sections.size() < 2)
            return Fail("the loft of line " + std::to_string(loftLine) + " needs two sections or more");
        return MdgAddPrimitive(Scene(), loftNode, loftMaterial, loft, &error) == 0;
    }

    bool Wave(const std::vector<std::string>& w)
    {
        MdgScene* s = Scene();
        int keys = 0;
        float amplitude = 0, waves = 0;
        if (!s || w.size() != 5 || !ToInt(w[2], &keys) || !ToFloat(w[3], &amplitude) || !ToFloat(w[4], &waves))
            return Fail("wave NODE KEYS AMPLITUDE WAVES inside a scene");
        const int node = Node(w[1]);
        if (node < 0)
            return Fail("unknown node " + w[1]);
        if (keys < 1 || keys > 64)
            return Fail("keys must be 1..64");
        return MdgAddWave(s, node, keys, amplitude, waves, &error) == 0;
    }

    bool Site(const std::vector<std::string>& w)
    {
        MdgScene* s = Scene();
        float v[4] = {};
        if (!s || (w.size() != 5 && w.size() != 6) || !Floats(w, 2, w.size() - 2, v))
            return Fail("site NAME DISTANCE LATERAL HEIGHT [TURN] inside a scene");
        if (Node(w[1]) >= 0)
            return Fail("node " + w[1] + " defined twice");
        Mat4 frame;
        // The caller's function turns distance, lateral and height into a frame; without that
        // function, or if it refuses the place, the line fails.
        if (!site || !site(siteContext, v[0], v[1], v[2], &frame))
            return Fail("site without a track");
        // The optional TURN is an angle about the y axis. It is multiplied on the right, so it
        // turns the site about its own axes and leaves its position alone.
        const Mat4 turn = MdgPlace(0, 0, 0, 0, v[3], 0);
        Mat4Mul(&frame, &frame, &turn);
        MdgAddNode(s, w[1], -1, frame, false);
        return true;
    }

    // Copies scene `from` under a new node of the current scene.
    bool Part(const std::vector<std::string>& w)
    {
        MdgScene* s = Scene();
        if (!s || w.size() < 7)
            return Fail("part SCENE NODE PARENT X Y Z [RX RY RZ] inside a scene");
        const MdgScene* from = nullptr;
        const std::vector<MdgScene>& scenes = item->edfs.back().scenes;
        size_t fromIndex = 0;
        // Stops short of the last scene, which is the current one, so a scene cannot be copied
        // into itself while its vectors grow. Names match without regard to case, and of several
        // matches the last one counts.
        for (size_t i = 0; i + 1 < scenes.size(); i++)
            if (strcasecmp(scenes[i].name.c_str(), w[1].c_str()) == 0) {
                from = &scenes[i];
                fromIndex = i;
            }
        if (!from)
            return Fail("unknown scene " + w[1]);
        for (const MdgNode& n : from->nodes)
            if (n.flags & (MDG_NODE_SKINNED | MDG_NODE_BIND))
                return Fail("skinned scenes cannot be parts");
        if (Node(w[2]) >= 0)
            return Fail("node " + w[2] + " defined twice");
        const int parent = w[3] == "-" ? -1 : Node(w[3]);
        if (w[3] != "-" && parent < 0)
            return Fail("unknown node " + w[3]);
        Mat4 local;
        if (!Placement(w, 4, &local))
            return false;
        // The new node alone carries the placement; the copied nodes keep their local transforms
        // and follow it as their parent.
        const int top = MdgAddNode(s, w[2], parent, local, false);
        // Taken after the top node was added, so it is where the first copied node will stand. If
        // the scene had 2 nodes, top is 2 and the base 3: a copied root gets parent 2, and a node
        // whose parent was 0 gets parent 3.
        const auto nodeBase = static_cast<int>(s->nodes.size());
        // Both counts must be read before the mesh is appended, as they shift the copied chunks
        // and indices past what the scene already holds.
        const int32_t vertexBase = s->mesh.VertexCount(), triangleBase = s->mesh.TriangleCount();
        // Materials by name, so that shared ones stay one.
        std::vector<int> materialMap(from->materials.size(), 0);
        // The two scenes number their materials separately. Going by name finds those the current
        // scene has and adds the others, and the map then leads from an old index to the new one.
        for (const auto& [name, index] : sceneMaterials.back()[fromIndex]) {
            int m = 0;
            if (!Material(name, &m))
                return false;
            materialMap[static_cast<size_t>(index)] = m;
        }
        for (const MdgNode& n : from->nodes) {
            MdgNode copy = n;
            copy.parent = n.parent < 0 ? top : n.parent + nodeBase;
            for (MdgChunk& c : copy.chunks) {
                c.material = materialMap[static_cast<size_t>(c.material)];
                c.firstTriangle += triangleBase;
                c.firstVertex += vertexBase;
            }
            // A morph node's deformFirst is a vertex index as well and has to move with the
            // vertices.
            if (copy.flags & MDG_NODE_MORPH)
                copy.deformFirst += vertexBase;
            s->nodes.push_back(copy);
        }
        const MdgMesh& m = from->mesh;
        MdgMesh& d = s->mesh;
        d.positions.insert(d.positions.end(), m.positions.begin(), m.positions.end());
        d.uv1.insert(d.uv1.end(), m.uv1.begin(), m.uv1.end());
        d.uv2.insert(d.uv2.end(), m.uv2.begin(), m.uv2.end());
        d.colours.insert(d.colours.end(), m.colours.begin(), m.colours.end());
        d.normals.insert(d.normals.end(), m.normals.begin(), m.normals.end());
        d.tangents.insert(d.tangents.end(), m.tangents.begin(), m.tangents.end());
        // Triangles hold vertex indices, so they cannot be copied as they are: with 100 vertices
        // already there, index 5 becomes 105.
        for (int32_t i : m.triangles)
            d.triangles.push_back(i + vertexBase);
        return true;
    }

    bool Anm(const std::vector<std::string>& w)
    {
        if (w.size() != 3 || !SafeName(w[1]))
            return Fail("anm FILE DESCRIPTION:SCENE");
        // The last colon splits the word, so the path may hold colons itself: riders/a.txt:body
        // gives the file riders/a.txt under dataRoot and the scene body.
        const size_t colon = w[2].rfind(':');
        if (colon == std::string::npos)
            return Fail("the skeleton is DESCRIPTION:SCENE");
        // The other description is parsed in full by a parser of its own, but only the nodes of
        // one scene are kept from it.
        MdgItem rider;
        std::string message;
        if (MdgLoadItem(dataRoot + "/" + w[2].substr(0, colon), dataRoot, &rider, &message))
            return Fail("skeleton: " + message);
        const std::string scene = w[2].substr(colon + 1);
        skeleton.clear();
        for (const MdgEdfFile& e : rider.edfs)
            for (const MdgScene& s : e.scenes)
                if (skeleton.empty() && strcasecmp(s.name.c_str(), scene.c_str()) == 0)
                    skeleton = s.nodes;
        if (skeleton.empty())
            return Fail("no scene " + scene + " with nodes in " + w[2].substr(0, colon));
        item->anms.push_back(MdgAnmFile{w[1], {}});
        animation = nullptr;
        return true;
    }

    bool Animation(const std::vector<std::string>& w)
    {
        if (item->anms.empty())
            return Fail("animation outside an anm");
        MdgAnimation a;
        if (w.size() != 3 || !ToInt(w[2], &a.frames) || a.frames < 1 || a.frames > 1000)
            return Fail("animation NAME FRAMES (1..1000)");
        a.name = w[1];
        item->anms.back().animations.push_back(a);
        animation = &item->anms.back().animations.back();
        return true;
    }

    bool Track(const std::vector<std::string>& w)
    {
        if (!animation)
            return Fail("track outside an animation");
        const MdgNode* node = nullptr;
        for (const MdgNode& n : skeleton)
            if (strcasecmp(n.name.c_str(), w.size() > 1 ? w[1].c_str() : "") == 0)
                node = &n;
        if (!node)
            return Fail("track of a node the skeleton does not have");
        // Rotations split by "|", one per frame.
        std::vector<std::vector<std::string>> frames(1);
        // Each bar opens a new frame: "track hip 0 0 0 | 0 10 0" gives two, so its animation must
        // have been declared with 2 frames.
        for (size_t i = 2; i < w.size(); i++) {
            if (w[i] == "|")
                frames.emplace_back();
            else
                frames.back().push_back(w[i]);
        }
        if (static_cast<int>(frames.size()) != animation->frames)
            return Fail("a track needs one rotation per frame");
        // The track takes the skeleton's spelling of the name, as the search above ignores case.
        MdgTrack t;
        t.node = node->name;
        for (const std::vector<std::string>& f : frames) {
            // A frame may also move the bone from where it rests: the root
            // of a rider who steps off the bike.
            float r[6] = {};
            if ((f.size() != 3 && f.size() != 6) || !Floats(f, 0, f.size(), r))
                return Fail("a frame is RX RY RZ [DX DY DZ]");
            // Angles are relative to the rest pose: the turn is multiplied onto the node's rest
            // transform, and the key holds the result as a quaternion and a position. With three
            // numbers the offset is zero and the bone stays at its rest position.
            Mat4 m;
            const Mat4 turn = MdgPlace(0, 0, 0, r[0], r[1], r[2]);
            Mat4Mul(&m, &node->local, &turn);
            Mat4AddTranslation(&m, r[3], r[4], r[5]);
            Quat q;
            QuatFromMat4(&q, &m);
            MdgKey k{{q.x, q.y, q.z, q.w}, {m.m[3], m.m[7], m.m[11]}};
            t.keys.push_back(k);
        }
        animation->tracks.push_back(t);
        return true;
    }

    bool Line(const std::vector<std::string>& w)
    {
        const std::string& c = w[0];
        // Tested ahead of FinishLoft, which would otherwise close the loft at its first section.
        // Any other command closes it, and has to do so before it can change the current scene.
        if (c == "section")
            return Section(w);
        if (!FinishLoft())
            return false;
        if (c == "loft")
            return Loft(w);
        if (c == "edf" || c == "map") {
            if (w.size() != 2 || !SafeName(w[1]))
                return Fail(c + " FILE (a name inside the item's folder)");
            // A map is kept in the same list as the edfs and told apart by its flag, so scenes and
            // meshes are described the same way for both.
            item->edfs.push_back(MdgEdfFile{w[1], {}, c == "map"});
            sceneMaterials.emplace_back();
            return true;
        }
        if (c == "site")
            return Site(w);
        if (c == "surface") {
            int m = 0;
            if (!Scene() || !item->edfs.back().map || w.size() < 3 || w.size() > 4 ||
                (w.size() == 4 && w[3] != "static"))
                return Fail("surface CLASS MATERIAL [static] inside a map's scene");
            if (!Material(w[2], &m))
                return false;
            // The material is stored as its index in the current scene, so the line also adds the
            // material to that scene if no primitive has used it yet.
            item->surfaces.push_back(MdgSurfaceMaterial{w[1], m, w.size() == 4});
            return true;
        }
        if (c == "object") {
            float flag = 0;
            // The keys after the flag come in pairs, so the word count must be even: 4 without
            // keys, 6 with one pair. The flag is read as a float but has to be exactly 0 or 1.
            if (!Scene() || !item->edfs.back().map || w.size() < 4 || w.size() % 2 != 0 || !Floats(w, 3, 1, &flag) ||
                (flag != 0 && flag != 1) || !SafeName(w[2]) || Node(w[1]) < 0)
                return Fail("object NODE FILE FLAG [KEY VALUE]... on a node of a map's scene");
            MdgObject o{w[1], w[2], static_cast<int>(flag), {}};
            for (size_t i = 4; i + 1 < w.size(); i += 2)
                o.keys.emplace_back(w[i], w[i + 1]);
            item->objects.push_back(o);
            return true;
        }
        if (c == "animate") {
            float loop = 0;
            if (!Scene() || !item->edfs.back().map || w.size() != 3 || !Floats(w, 2, 1, &loop) || loop <= 0)
                return Fail("animate TEXTURE LOOP inside a map's scene");
            item->animations.emplace_back(w[1], static_cast<int>(loop));
            return true;
        }
        if (c == "shade") {
            float v[7];
            if (!Scene() || !item->edfs.back().map || w.size() != 9 || !Floats(w, 2, 7, v) || v[6] < 0 || v[6] > 255 ||
                v[3] <= 0 || v[4] <= 0 || v[5] <= 0)
                return Fail("shade NODE X Y Z SX SY SZ VALUE (0..255) inside a map's scene");
            item->shades.push_back(MdgShade{w[1], {v[0], v[1], v[2]}, {v[3], v[4], v[5]}, static_cast<int>(v[6])});
            return true;
        }
        if (c == "scene") {
            if (item->edfs.empty() || w.size() != 2)
                return Fail("scene NAME after an edf line");
            MdgScene s;
            s.name = w[1];
            item->edfs.back().scenes.push_back(s);
            sceneMaterials.back().emplace_back();
            return true;
        }
        if (c == "texture")
            return Texture(w);
        if (c == "frame")
            return Frame(w);
        if (c == "specular")
            return Specular(w);
        if (c == "emission")
            return Emission(w);
        if (c == "material")
            return MaterialLine(w);
        if (c == "node" || c == "bone" || c == "joint")
            return NodeLine(w, c != "node", c == "joint");
        if (c == "skin")
            return Skin(w);
        if (c == "box" || c == "cylinder" || c == "torus" || c == "ellipsoid" || c == "limb" || c == "quad" ||
            c == "dome" || c == "cloth")
            return Primitive(w);
        if (c == "wave")
            return Wave(w);
        if (c == "part")
            return Part(w);
        if (c == "hrc") {
            if (w.size() != 2 || !SafeName(w[1]))
                return Fail("hrc FILE (a name inside the item's folder)");
            item->hrcs.push_back(MdgHrcFile{w[1], {}});
            return true;
        }
        // The file and scene names are stored as given, without a check against the edfs of this
        // item.
        if (c == "level") {
            MdgLevel l{};
            if (item->hrcs.empty() || w.size() != 4 || !ToFloat(w[3], &l.switchDistance))
                return Fail("level EDF SCENE SWITCH after an hrc line");
            l.file = w[1];
            l.scene = w[2];
            item->hrcs.back().levels.push_back(l);
            return true;
        }
        if (c == "anm")
            return Anm(w);
        if (c == "animation")
            return Animation(w);
        if (c == "track")
            return Track(w);
        if (c == "pnt") {
            if (w.size() != 3 || !SafeName(w[1]))
                return Fail("pnt FILE MODEL");
            item->pnts.push_back(MdgPntFile{w[1], w[2], {}});
            return true;
        }
        if (c == "wss") {
            if (w.size() < 4 || !SafeName(w[1]) || item->edfs.empty())
                return Fail("wss FILE SCENE NODE... after an edf line");
            // Keeps the index of the edf, not a pointer, because the list may still grow and move.
            // The scene is looked up when the item is written, so it may be described after this
            // line.
            item->wsss.push_back(MdgWssFile{w[1], item->edfs.size() - 1, w[2], {w.begin() + 3, w.end()}});
            return true;
        }
        if (c == "image")
            return Image(w);
        if (c == "plants") {
            MdgPlants p;
            if (!Scene() || !item->edfs.back().map)
                return Fail("plants inside a map's scene");
            if (MdgParsePlants(w, &p, &error))
                return false;
            item->plants.push_back(p);
            return true;
        }
        if (c == "paint") {
            if (item->pnts.empty() || w.size() < 3)
                return Fail("paint TEXTURE PATTERN ... after a pnt line");
            const auto t = textures.find(w[1]);
            if (t == textures.end())
                return Fail("unknown texture " + w[1]);
            // Works on a copy, so the definition and the scenes that use it keep their own image.
            // Size, flags and shading carry over as they stand at this line, the alpha is taken
            // from the base image, and the frames are dropped as they belong to the old picture.
            MdgTexture p = t->second;
            const int alpha = p.base.format == MDG_PIXELS_RGBA ? p.base.pixels[3] : -1;
            if (MdgMakeImage(&p.base, p.width, p.height, alpha, {w.begin() + 2, w.end()}, &error))
                return false;
            p.frames.clear();
            item->pnts.back().textures.push_back(p);
            return true;
        }
        return Fail("unknown command " + c);
    }
};

} // namespace

// Returns 0 on success, or 1 with a message that names the line where there is one. The item is
// emptied first and, after a failure, holds whatever was read up to then. Without a site function,
// a text with site lines fails.
int MdgParseItem(const std::string& text, const std::string& dataRoot, MdgItem* item, std::string* error,
                 MdgSiteFn site, const void* siteContext)
{
    *item = MdgItem{};
    Parser p;
    p.dataRoot = dataRoot;
    p.site = site;
    p.siteContext = siteContext;
    p.item = item;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        p.lineNumber = number;
        const std::vector<std::string> w = Words(line);
        if (w.empty())
            continue;
        if (!p.Line(w)) {
            *error = "line " + std::to_string(number) + ": " + p.error;
            return 1;
        }
    }
    // A loft at the very end has no later line to close it.
    if (!p.FinishLoft()) {
        *error = "line " + std::to_string(number) + ": " + p.error;
        return 1;
    }
    // Fill the textures scenes refer to by name, and finish the scenes.
    for (MdgEdfFile& e : item->edfs) {
        if (e.scenes.empty()) {
            *error = e.file + " has no scene";
            return 1;
        }
        for (MdgScene& s : e.scenes) {
            // Done only now, so that frame, specular and emission lines reach a scene even if they
            // come after a primitive has used the texture. The names are known to exist, as
            // material lines refuse unknown textures. MdgFinishScene runs after this, on scenes
            // with their textures in place.
            for (MdgTexture& t : s.textures)
                t = p.textures[t.name];
            MdgFinishScene(&s);
        }
    }
    return 0;
}

int MdgLoadItem(const std::string& path, const std::string& dataRoot, MdgItem* item, std::string* error, MdgSiteFn site,
                const void* siteContext)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    return MdgParseItem(text.str(), dataRoot, item, error, site, siteContext);
}

// Makes the folders on the way and replaces a file that is already there.
int MdgWriteFile(const std::string& path, const void* data, size_t size, std::string* error)
{
    std::error_code ec;
    const std::filesystem::path p(path);
    // A failure here is not reported by itself: the file then cannot be opened, and the test after
    // the close catches it.
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closed before the test because buffered data may be written only now; a full disk could
    // otherwise go unnoticed.
    out.close();
    if (!out) {
        *error = "cannot write " + path;
        return 1;
    }
    return 0;
}

// Files go out by kind under the given folder, and the first failure returns 1 with the files
// before it left in place.
int MdgWriteItem(const MdgItem& item, const std::string& folder, std::string* error)
{
    for (const MdgEdfFile& e : item.edfs) {
        // Maps are passed over: their scenes, surfaces, objects and shades stay in the item for
        // the caller to use.
        if (e.map)
            continue;
        const std::vector<uint8_t> b = MdgEdfBytes(e.scenes);
        if (MdgWriteFile(folder + "/" + e.file, b.data(), b.size(), error))
            return 1;
    }
    for (const MdgAnmFile& a : item.anms) {
        const std::vector<uint8_t> b = MdgAnmBytes(a.animations);
        if (MdgWriteFile(folder + "/" + a.file, b.data(), b.size(), error))
            return 1;
    }
    for (const MdgPntFile& p : item.pnts) {
        const std::vector<uint8_t> b = MdgPntBytes(p.model, p.textures);
        if (MdgWriteFile(folder + "/" + p.file, b.data(), b.size(), error))
            return 1;
    }
    for (const MdgHrcFile& h : item.hrcs) {
        const std::string t = MdgHrcText(h.levels);
        if (MdgWriteFile(folder + "/" + h.file, t.data(), t.size(), error))
            return 1;
    }
    for (const MdgWssFile& f : item.wsss) {
        const MdgScene* scene = nullptr;
        // Compared exactly, case included, unlike the scene names of part and anm lines.
        for (const MdgScene& s : item.edfs[f.edf].scenes)
            if (s.name == f.scene)
                scene = &s;
        std::vector<uint8_t> b;
        if (!scene) {
            *error = f.file + ": no scene " + f.scene;
            return 1;
        }
        // The bytes are built first, so if a node list is refused, no file is written for it.
        if (MdgWssBytes(*scene, f.nodes, &b, error) || MdgWriteFile(folder + "/" + f.file, b.data(), b.size(), error))
            return 1;
    }
    for (const MdgImageFile& f : item.images) {
        const std::vector<uint8_t> b = MdgTgaBytes(f.image, f.width, f.height);
        if (MdgWriteFile(folder + "/" + f.file, b.data(), b.size(), error))
            return 1;
    }
    return 0;
}
