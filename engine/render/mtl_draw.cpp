// The draw-pass dispatcher.
#include "engine/render/mtl_draw.h"

#include "engine/core/mem.h"
#include "engine/render/gl_front.h"
#include "engine/render/rt_target.h"

#include <cmath>

// Turns one mesh chunk and its material into GL state and a single call through gMtlPassTable.
// MtlDrawChunk resolves the texture frame, counts statistics when they are enabled, then has
// Decide, helped by Shading, fill a zeroed Switches record. Choose maps those switches to a pass
// number and its arguments, so Decide has to run first. Lighting, blending and normal handling are
// then set from the same switches, and the light direction and shadow projection are added just
// before the call. The counters in gRenderStats are shared across chunks until MtlResetStats
// clears them.
RenderStats gRenderStats;

namespace {

// Serves as the object-to-cube matrix where no node matrix applies: bumped reflective terrain,
// chunks without a node and skinned nodes.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// What the chunk's inputs decide before the lighting and the pass.
struct Switches {
    // Mostly yes/no values, with two exceptions. layers is the number of terrain masks in use, 0
    // to 2, and reflect is 0 for none, 1 for the mixing kind and 2 for the adding kind.
    int mirror, shadow, unlit, terrain, layers, wet, bump, specular, reflect, alt, grooved;
    // Zero means the texture is absent, and Choose tests base and extra that way.
    GLuint S, base, extra, gloss, bumpTex, specularMap, envSpec, cube, refmask, groove, wetness, mask1, mask2;
    int decal, extraBlended;
    float bumpRep;
    float bumpReps[2];
    // These two point into the DrawMaterial, so the material has to outlive the record. They stay
    // null unless the chunk is terrain.
    const float* reps;
    const float* baseReps;
};

// A nonzero word switches something off: 8 the reflections taken from the instance, 9 material
// shading, 10 the shadow, 12 the wet reflection.
int Word(int i)
{
    return gRenderOptions.words[i].i;
}

// Terrain goes into its own batch counter and leaves the texture statistics untouched. Other
// chunks count one batch, a possible texture switch and, on first sight, a distinct texture.
void Count(const MtlChunk& c, GLuint T)
{
    RenderStats& s = gRenderStats;
    if (c.flags & MTL_CHUNK_TERRAIN) {
        s.heightmapBatches++;
        return;
    }
    // A static chunk counts as opaque whatever its drawClass: class 2 with MTL_CHUNK_STATIC lands
    // in slot 0, without it in slot 2.
    const int cat = (c.drawClass == 0 || (c.flags & MTL_CHUNK_STATIC)) ? 0 : c.drawClass == 1 ? 1 : 2;
    s.batches[cat]++;
    // A reset leaves lastTexture at 0, so the first textured batch afterwards counts as a switch.
    if (T != s.lastTexture) {
        s.textureSwitches++;
        s.lastTexture = T;
    }
    if (!T)
        return;
    // A texture counts once between resets, in the category of the chunk that used it first. The
    // search is linear in the number of distinct textures.
    for (int i = 0; i < s.distinctCount; i++)
        if (s.distinct[i] == T)
            return;
    if (s.distinctCount == s.distinctCapacity) {
        // Capacity grows 1, 2, 4, 8. The new pointer waits in a local until it is checked, so a
        // failure leaves the array and capacity fields as they were.
        const int cap = s.distinctCapacity ? s.distinctCapacity * 2 : 1;
        void* grown = MemRealloc(s.distinct, cap * static_cast<int>(sizeof(GLuint)));
        // Out of memory the texture goes uncounted; the frame draws on.
        if (!grown)
            return;
        s.distinct = static_cast<GLuint*>(grown);
        s.distinctCapacity = cap;
    }
    s.distinct[s.distinctCount++] = T;
    s.textures[cat]++;
}

int SlotTexture(const MtlInstance& inst, int slot, GLuint* texture, int* flags)
{
    *texture = 0;
    *flags = 0;
    // The outputs are already zero here, so callers may ignore the result: with no slot or no hook
    // they read texture 0 and no flags.
    const MtlSceneHooks& h = MtlGetSceneHooks();
    if (slot <= 0 || !h.slotTexture)
        return 1;
    return h.slotTexture(&inst, slot, texture, flags);
}

int EnvMap(int handle, int* kind, GLuint* texture)
{
    *kind = 0;
    *texture = 0;
    // Returns 1 for no map or no hook. Shading takes 0 as success and then still compares the
    // kind.
    const MtlSceneHooks& h = MtlGetSceneHooks();
    if (handle <= 0 || !h.envMapGet)
        return 1;
    return h.envMapGet(handle, kind, texture);
}

// Adds bump, specular and reflection to switches Decide has already begun. It must run after the
// terrain and unlit decisions, because it reads terrain and clears unlit for the effects that need
// lighting.
void Shading(const MtlChunk& c, const DrawMaterial& m, const MaterialShading& sh, Switches& w)
{
    const MtlInstance& inst = *c.instance;
    const int f = sh.flags;
    if (f & SHD_BUMP) {
        w.bump = 1;
        w.bumpTex = MtlTextureFrame(sh.bumpMap, m.frame);
        const float r = sh.bumpRepetition;
        w.bumpRep = r;
        // On terrain a repetition close to zero means the bump map follows the ground texture:
        // 0.005 takes both terrainRepetitions, while 4 gives 4 and 4. Off terrain the value is
        // used as it is.
        if (w.terrain && std::fabs(r) < 0.01f) {
            w.bumpReps[0] = m.terrainRepetitions[0];
            w.bumpReps[1] = m.terrainRepetitions[1];
        } else {
            w.bumpReps[0] = w.bumpReps[1] = r;
        }
        w.unlit = 0;
    }
    if (f & SHD_SPECULAR) {
        w.specular = 1;
        // White stands in when the material has no specular map, so the highlight is not masked.
        w.specularMap = (f & SHD_SPECMAP) && sh.specMap ? sh.specMap->texture : gWhiteTexture;
        int kind;
        GLuint tex;
        if (EnvMap(inst.envMap, &kind, &tex) == 0 && kind == ENV_MAP_SPECULAR)
            w.envSpec = tex;
        w.unlit = 0;
    }
    if (f & SHD_REFLECT) {
        // With both flags set, mixing wins over adding. Either way the cube comes from the
        // material, and the instance is not asked.
        if (f & SHD_REFLECT_MIX) {
            w.reflect = 1;
            w.cube = sh.reflection ? sh.reflection->texture : 0;
        } else if (f & SHD_REFLECT_ADD) {
            w.reflect = 2;
            w.cube = sh.reflection ? sh.reflection->texture : 0;
        } else if (!Word(8)) {
            // An environment map handle shuts out the render texture: if the handle names a map of
            // another kind, the chunk gets no reflection and does not fall back.
            if (inst.envMap > 0) {
                int kind;
                GLuint tex;
                if (EnvMap(inst.envMap, &kind, &tex) == 0 && kind == ENV_MAP_REFLECTION) {
                    w.reflect = 1;
                    w.cube = tex;
                }
            } else if (inst.renderTexture > 0) {
                const RenderTexture* rt = RtFindRenderTexture(inst.renderTexture);
                if (rt && rt->keep) {
                    w.reflect = 1;
                    w.cube = rt->set.main.texture;
                }
            }
        }
        if (w.reflect) {
            w.unlit = 0;
            w.refmask = (f & SHD_REFMAP) && sh.refMap ? MtlTextureFrame(sh.refMap, m.frame) : gWhiteTexture;
            // The mask's current frame may resolve to 0, so white is substituted a second time
            // here.
            if (!w.refmask)
                w.refmask = gWhiteTexture;
        }
    }
    w.alt = (f & SHD_ALT_SPECULAR) ? 1 : 0;
}

// The order matters: the shadow is settled first because a track's unlit test reads it, Shading
// comes later because it may revoke unlit, and the groove test at the end overrides both. w must
// arrive zeroed, since mostly the switches that apply are written.
void Decide(const MtlChunk& c, const DrawMaterial& m, const MtlMaterialDef& def, const MtlView& view, int noShadowMask,
            int simpleMaterials, Switches& w)
{
    const MtlInstance& inst = *c.instance;
    const MtlTexture* entry = m.texture;
    const int track = inst.kind == MTL_KIND_TRACK;
    w.mirror = entry && (entry->flags & MTL_TEX_MIRROR);
    // A shadow needs a track or static instance and a static chunk as well. A secondary texture of
    // 0 then also means no shadow.
    if ((track || (inst.flags & MTL_INST_STATIC)) && !Word(10) && !noShadowMask && (c.flags & MTL_CHUNK_STATIC)) {
        w.S = RtGetSecondaryTexture();
        w.shadow = w.S != 0;
    }
    // Sky is drawn unlit and skips the material's shading altogether, as does a mirror, which gets
    // its own material in MtlDrawChunk.
    if (inst.flags & MTL_INST_SKY) {
        w.unlit = 1;
    } else if (!w.mirror) {
        if (track && (c.flags & MTL_CHUNK_TERRAIN)) {
            w.terrain = 1;
            // Masks are packed from the front: both textures give two layers, and a coverage
            // texture alone moves into mask1 as one layer. With layers at 1, mask2 is therefore 0.
            if (c.maskTexture) {
                w.mask1 = c.maskTexture;
                w.layers = c.coverageTexture ? 2 : 1;
                w.mask2 = c.coverageTexture;
            } else if (c.coverageTexture) {
                w.mask1 = c.coverageTexture;
                w.layers = 1;
            }
            if (m.terrainBase) {
                w.base = m.terrainBase->texture;
                w.baseReps = m.baseRepetitions;
            }
            w.reps = m.terrainRepetitions;
        } else if (track) {
            // Unlit needs a texture and practically no emission, so an emission of 0, 0, 0.2 keeps
            // the chunk lit. A shadow also keeps it lit unless the definition is marked not lit.
            w.unlit = entry && m.emission[0] < 0.01f && m.emission[1] < 0.01f && m.emission[2] < 0.01f &&
                      (!w.shadow || (def.flags & MTL_DEF_NOT_LIT));
            int slotFlags;
            SlotTexture(inst, def.extraSlot, &w.extra, &slotFlags);
            w.extraBlended = (slotFlags & MTL_TEX_BLENDED) ? 1 : 0;
            w.decal = w.extraBlended || (entry && (entry->flags & MTL_TEX_ALPHA_TEST));
            const MtlTrackWet* t = inst.track;
            // The null test on the track record matters later: Choose dereferences it whenever wet
            // is set.
            if ((c.flags & MTL_CHUNK_WET) && !Word(12) && !view.noWetReflection && t && t->wetPass && t->wetTargets) {
                w.wet = 1;
                if (def.glossSlot) {
                    int glossFlags;
                    SlotTexture(inst, def.glossSlot, &w.gloss, &glossFlags);
                }
                // A missing gloss texture reads as white.
                if (!w.gloss)
                    w.gloss = gWhiteTexture;
            }
        }
        if (m.shading && !Word(9) && !simpleMaterials)
            Shading(c, m, *m.shading, w);
    }
    if (track && (c.flags & MTL_CHUNK_LAYERS) && c.layers) {
        w.groove = c.layers->groove;
        w.wetness = c.layers->wetness;
        w.grooved = 1;
    }
    // This is the combination for which Choose picks the wet shadowed pass, grooved or not. A
    // grooved chunk goes unlit here even if Shading cleared the switch; one without a groove keeps
    // its value.
    if (track && w.wet && !w.bump && w.shadow)
        w.unlit = w.grooved ? 1 : w.unlit;
}

void Material4(const float* v, GLenum name)
{
    GlSetMaterial(name, v);
}

// The lit material from the definition, the tint and the light sample.
void LitMaterial(const MtlChunk& c, const DrawMaterial& m, const MtlMaterialDef& def, const Switches& w)
{
    const MtlInstance& inst = *c.instance;
    const float k = inst.lightSample;
    float ambient[4] = {0, 0, 0, 1}, diffuse[4] = {0, 0, 0, 1};
    for (int i = 0; i < 3; i++) {
        const float t = m.tint[i], a = def.ambient[i], d = def.diffuse[i];
        // Here the directional share is folded into ambient at half strength and diffuse stays
        // black. With tint 1, ambient 0.2, diffuse 0.8 and k 0.5, ambient becomes 0.2 + 0.5 * 0.5
        // * 0.8 = 0.4; the other branch gives ambient 0.2 and diffuse 0.4.
        if (def.flags & MTL_DEF_LIGHT_DIR_ONLY) {
            ambient[i] = t * (a + 0.5f * (1.0f - k) * d);
        } else {
            ambient[i] = t * a;
            diffuse[i] = (1.0f - k) * t * d;
        }
    }
    // Fixed-function lighting takes the vertex alpha from the diffuse material, so the instance's
    // transparency is passed here.
    diffuse[3] = (inst.flags & MTL_INST_TRANSPARENT) ? inst.alpha : 1.0f;
    Material4(ambient, GL_AMBIENT);
    Material4(diffuse, GL_DIFFUSE);
    const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    Material4(w.specular ? white : black, GL_SPECULAR);
    // specular is set by Shading alone, which runs only with a shading record, so m.shading is not
    // null here.
    if (w.specular)
        GlSetShininess(m.shading->shininess);
    const float emission[4] = {m.emission[0], m.emission[1], m.emission[2], 1};
    Material4(emission, GL_EMISSION);
}

void Blend(const MtlChunk& c, const MtlTexture* entry, const Switches& w)
{
    int blend = 0, alpha = 0, noDepthWrite = 0;
    if (entry) {
        // Terrain layers without a base blend over what is already drawn. With a base the pass
        // supplies the lower layer itself, so no blending is needed. Blending takes precedence
        // over the alpha test.
        if ((entry->flags & MTL_TEX_BLENDED) || (w.layers > 0 && !w.base)) {
            blend = 1;
            noDepthWrite = 1;
        } else if (entry->flags & MTL_TEX_ALPHA_TEST) {
            alpha = 1;
        }
    }
    const MtlInstance& inst = *c.instance;
    // A transparent instance overrides the depth-write choice made for the texture, in both
    // directions, but leaves an alpha test on.
    if (inst.flags & MTL_INST_TRANSPARENT) {
        blend = 1;
        noDepthWrite = !inst.alphaDepthWrite;
    }
    GlSetBlend(blend);
    GlSetAlphaTest(alpha, 0.5f);
    GlSetDepthWriteOff(noDepthWrite);
    // The test is only ever switched off here, so the caller has to restore it.
    if (entry && (entry->flags & MTL_TEX_NO_DEPTH_TEST))
        GlSetDepthTestOff(1);
}

// Normals of sky layers are rescaled where the GL can, skinned and morphed
// ones renormalised, around the draw only.
void Normals(const MtlChunk& c, int on)
{
    GlExtProcs& gl = gGlProcs;
    // One routine serves both directions so that the conditions match. If the flags differed
    // between the two calls, a capability would stay enabled for later draws.
    auto set = [&](GLenum cap) { on ? gl.glEnable(cap) : gl.glDisable(cap); };
    if (c.instance->flags & (MTL_INST_SKY | MTL_INST_SKY_PARALLAX))
        set(gGlCaps.rescaleNormal ? GL_RESCALE_NORMAL : GL_NORMALIZE);
    if (c.node && (c.node->flags & (MTL_NODE_SKINNED | MTL_NODE_MORPHED)))
        set(GL_NORMALIZE);
}

// Row-major product a times b: out[1] is row 0 of a against b[1], b[5], b[9] and b[13]. out must
// not be a or b, because it is written while both are still being read.
void MulMat(const float* a, const float* b, float* out)
{
    for (int r = 0; r < 4; r++)
        for (int col = 0; col < 4; col++) {
            float s = 0;
            for (int k = 0; k < 4; k++)
                s += a[r * 4 + k] * b[k * 4 + col];
            out[r * 4 + col] = s;
        }
}

int ByLayers(int n, int two, int one, int none)
{
    return n == 2 ? two : n == 1 ? one : none;
}

// The pass and its arguments, first match winning.
int Choose(const MtlChunk& c, const DrawMaterial& m, const MaterialShading* sh, const Switches& w, GLuint T,
           MtlPassArgs& a)
{
    const MtlTexture* entry = m.texture;
    // Without a texture no other argument is filled in, whatever the switches say.
    if (!entry)
        return MTL_PASS_NORMALS_ONLY;
    a.base = T;
    // This returns before the shadow argument is set, so a chunk that is neither terrain nor wet
    // also skips the projection matrix.
    if (m.uvOffset) {
        a.u = m.u;
        a.v = m.v;
        return MTL_PASS_UV_OFFSET;
    }
    a.shadow = w.S;
    a.extra = w.extra;
    a.decal = w.decal;
    a.bump = w.bumpTex;
    a.bumpRepetition = w.bumpRep;
    a.mask1 = w.mask1;
    a.mask2 = w.mask2;
    a.groove = w.groove;
    a.wetness = w.wetness;
    a.gloss = w.gloss;
    a.specularMap = w.specularMap;
    a.cube = w.cube;
    a.refmask = w.refmask;
    // With shading switched off sh is null and the reflection factors stay zero.
    if (sh) {
        a.refFactor = sh->refFactor;
        a.refFactorMin = sh->refFactorMin;
        a.fresExp = sh->fresExp;
    }
    if (w.terrain) {
        // Unbumped, a patch under a lit mask has an unshadowed twin that
        // draws the same without reading the mask.
        const int shadow = w.shadow && (w.bump || !(c.flags & MTL_CHUNK_MASK_LIT));
        // These arguments point into the material and into w, which both live in MtlDrawChunk's
        // callers or frame until the pass has run.
        a.repetitions = w.reps;
        a.baseRepetitions = w.baseReps;
        a.terrainBase = w.base;
        a.bumpRepetitions = w.bumpReps;
        // A base layer is tested before bump and reflection, so neither affects the pass. Zero and
        // one layer share a pass.
        if (w.base) {
            if (shadow)
                return w.layers == 2 ? MTL_PASS_TRACK_EXTRA_SHADOW_LAYER2 : MTL_PASS_TRACK_EXTRA_SHADOW;
            return w.layers == 2 ? MTL_PASS_TRACK_EXTRA_LAYER2 : MTL_PASS_TRACK_EXTRA;
        }
        // Only the adding kind of reflection has a terrain pass; the mixing kind falls through to
        // plain bump and shadow.
        if (w.bump && w.shadow && w.reflect == 2) {
            a.objToCube = kIdentity;
            return ByLayers(w.layers, MTL_PASS_TRACK_BUMP_REFL_SHADOW_LAYER2, MTL_PASS_TRACK_BUMP_REFL_SHADOW_LAYER1,
                            MTL_PASS_TRACK_BUMP_REFL_SHADOW);
        }
        if (w.bump && w.shadow)
            return ByLayers(w.layers, MTL_PASS_TRACK_BUMP_SHADOW_LAYER2, MTL_PASS_TRACK_BUMP_SHADOW_LAYER1,
                            MTL_PASS_TRACK_BUMP_SHADOW);
        if (shadow)
            return ByLayers(w.layers, MTL_PASS_TRACK_SHADOW_LAYER2, MTL_PASS_TRACK_SHADOW_LAYER1,
                            MTL_PASS_TRACK_SHADOW);
        return ByLayers(w.layers, MTL_PASS_TRACK_LAYER2, MTL_PASS_TRACK_LAYER1, MTL_PASS_TRACK);
    }
    if (w.wet) {
        const MtlTrackWet& t = *c.instance->track;
        a.wet = t.wet;
        a.wetFactor = t.wetFactor;
        // The track's reflection strength replaces the one taken from the material above.
        a.refFactor = t.refFactor;
        a.planar = t.reflectionTexture;
        if (w.bump && w.shadow) {
            if (w.grooved)
                return w.extra ? MTL_PASS_PLANAR_BUMP_SHADOW_EXTRA_MASK : MTL_PASS_PLANAR_BUMP_SHADOW_MASK;
            return w.extra ? MTL_PASS_PLANAR_BUMP_SHADOW_EXTRA : MTL_PASS_PLANAR_BUMP_SHADOW;
        }
        if (w.shadow)
            return w.grooved ? MTL_PASS_PLANAR_SHADOW_MASK : MTL_PASS_PLANAR_SHADOW;
        return MTL_PASS_PLANAR;
    }
    // Bump with shadow is tested before reflection, so a shadowed bumped chunk is drawn without
    // its reflection.
    if (w.bump && w.shadow) {
        if (w.extra)
            return w.grooved ? MTL_PASS_BUMP_SHADOW_EXTRA_MASK : MTL_PASS_BUMP_SHADOW_EXTRA;
        return w.grooved ? MTL_PASS_BUMP_SHADOW_MASK : MTL_PASS_BUMP_SHADOW;
    }
    if (w.bump && w.reflect) {
        const MtlNode* node = c.node;
        a.objToCube = !node || (node->flags & MTL_NODE_SKINNED) ? kIdentity : node->world;
        return w.reflect == 2 ? MTL_PASS_BUMP_REFLECT2 : MTL_PASS_BUMP_REFLECT;
    }
    if (w.bump)
        return w.extra ? MTL_PASS_BUMP_EXTRA : MTL_PASS_BUMP;
    const int blended = (entry->flags & MTL_TEX_BLENDED) != 0;
    if (w.reflect) {
        // Without a specular map of its own the reflection passes get the
        // white one; the material's specular is black then, so only the
        // reflection shows.
        if (!w.specular)
            a.specularMap = gWhiteTexture;
        else if (w.alt)
            return MTL_PASS_REFLECT_SPECULAR_ALT;
        return blended ? MTL_PASS_REFLECT_SPECULAR_BLEND : MTL_PASS_REFLECT_SPECULAR;
    }
    // A specular map beside an environment map of kind 1 has no pass of
    // its own: it is drawn as a plain specular material.
    if (w.specular) {
        if (w.alt)
            return MTL_PASS_SPECULAR_ALT;
        if (blended)
            return MTL_PASS_SPECULAR_BLEND;
        return w.shadow ? MTL_PASS_SPECULAR_SHADOW : MTL_PASS_SPECULAR;
    }
    if (w.unlit && w.extra) {
        // For this pass an alpha-tested base texture no longer makes a decal; only a blended extra
        // texture does.
        a.decal = w.extraBlended;
        return MTL_PASS_UNLIT_EXTRA;
    }
    if (w.unlit)
        return MTL_PASS_COLORED_TEXTURED;
    if (w.extra) {
        // Lit and unshadowed: the shadowed program under a shadow that
        // darkens nothing.
        if (!w.shadow)
            a.shadow = gBlackTexture;
        return MTL_PASS_SHADOW_EXTRA;
    }
    if (w.shadow)
        return w.grooved ? MTL_PASS_SHADOW_MASK : MTL_PASS_SHADOW;
    return MTL_PASS_PLAIN;
}

} // namespace

// A missing required pointer, or no GL state, means nothing is drawn or counted. Lighting,
// material and blend state stay as set after the call.
void MtlDrawChunk(const MtlChunk* chunk, const DrawMaterial* material, const MtlView* view, int noShadowMask,
                  int simpleMaterials)
{
    if (!chunk || !material || !view || !chunk->instance || !chunk->buffer || !gGlState)
        return;
    const MtlChunk& c = *chunk;
    const DrawMaterial& m = *material;
    static const MtlMaterialDef kNoDef{};
    // The material's definition wins over the chunk's. With neither, the zeroed one gives no extra
    // or gloss slot and black ambient and diffuse.
    const MtlMaterialDef& def = m.def ? *m.def : c.def ? *c.def : kNoDef;
    const MtlTexture* entry = m.texture;
    GLuint T = 0;
    if (entry) {
        T = MtlTextureFrame(entry, m.frame);
        // A texture whose frame resolves to 0 cancels the draw, before it is counted. Having no
        // texture at all does not: T stays 0 and the normals-only pass runs.
        if (!T)
            return;
    }
    if (gRenderStats.enabled)
        Count(c, T);
    Switches w;
    MtlZero(&w);
    Decide(c, m, def, *view, noShadowMask, simpleMaterials, w);
    // The same test as the one guarding Shading in Decide; keep the two in step so that switches
    // and factors agree.
    const MaterialShading* sh = m.shading && !Word(9) && !simpleMaterials ? m.shading : nullptr;

    MtlPassArgs a;
    MtlZero(&a);
    a.buffer = c.buffer;
    a.range = c.range;
    // The pass is chosen before the material is set, because the unlit branch below depends on its
    // number.
    const int pass = Choose(c, m, sh, w, T, a);

    if (w.mirror) {
        // Black ambient and diffuse leave the fixed emission as the base colour, whatever the
        // light sample or tint.
        GlSetLighting(1);
        const float black[4] = {0, 0, 0, 1}, glow[4] = {0.78f, 0.78f, 0.84f, 1};
        Material4(black, GL_AMBIENT);
        Material4(black, GL_DIFFUSE);
        Material4(glow, GL_EMISSION);
    } else if (w.unlit) {
        GlSetLighting(0);
        // The wet grooved program still reads the front material: it gets
        // the lit values rather than whatever the previous draw left.
        if (pass == MTL_PASS_PLANAR_SHADOW_MASK)
            LitMaterial(c, m, def, w);
    } else {
        GlSetLighting(1);
        LitMaterial(c, m, def, w);
    }
    Blend(c, entry, w);
    Normals(c, 1);

    const MtlInstance& inst = *c.instance;
    const float* V = view->viewMatrix;
    float L[3];
    // Rotates the light direction into view space with the upper three rows, so L[1] uses V[4],
    // V[5] and V[6]. V[3], V[7] and V[11] are left out because a direction has no position.
    for (int i = 0; i < 3; i++)
        L[i] = V[i * 4] * inst.lightDir[0] + V[i * 4 + 1] * inst.lightDir[1] + V[i * 4 + 2] * inst.lightDir[2];
    a.light = L;
    a.viewMatrix = V;
    // Terrain and wet track chunks project from world space, the rest from
    // the instance's object space; only shadowed passes read it.
    float P1[16];
    if (w.terrain || w.wet) {
        a.texCoordProj = view->worldToScreen;
    } else if (a.shadow) {
        // Joins object-to-world and world-to-screen in one matrix. P1 is declared outside the
        // branch because the arguments keep a pointer to it until the pass has run.
        MulMat(view->worldToScreen, inst.world, P1);
        a.texCoordProj = P1;
    }
    if (pass >= 0)
        gMtlPassTable[pass](pass, &a);
    Normals(c, 0);
}

// The array, its capacity and the enabled switch are saved before the whole record is overwritten;
// otherwise the array would be lost. The count returns to 0, so old entries are simply written
// over.
void MtlResetStats()
{
    GLuint* keep = gRenderStats.distinct;
    const int cap = gRenderStats.distinctCapacity;
    const int enabled = gRenderStats.enabled;
    gRenderStats = RenderStats{};
    gRenderStats.enabled = enabled;
    gRenderStats.distinct = keep;
    gRenderStats.distinctCapacity = cap;
}

// Zero capacity makes the next counted texture start a new array. The batch and switch counters
// keep their values.
void MtlFreeStats()
{
    MemFree(gRenderStats.distinct);
    gRenderStats.distinct = nullptr;
    gRenderStats.distinctCapacity = 0;
    gRenderStats.distinctCount = 0;
}
