/*
 * Keeps a growing list of attachments, each joining a node of a model instance to a link number
 * and owning the marker shapes that make the joint visible. An attachment is added first, then
 * updated with the target's position and direction, and can be hidden or shown until it is
 * removed. The anchor markers follow the node's world matrix, while the target markers go where
 * the caller says. All calls share gLinks and look entries up by the pair of instance and link.
 */
#include "game/presentation/bgfx_links.h"

#include "engine/core/mem.h"
#include "interface/engine_call.h"

#include <cstring>

namespace {

struct LinkState {
    Attachment* items;
    int count;
    int capacity;
};
LinkState gLinks;

constexpr float kSphereRadius = 0.015f;
constexpr int kSphereSegments = 16;
constexpr float kBoxSide = 0.01f;
constexpr float kBoxLength = 0.1f;
constexpr float kMinDirection = 0.1f;

// Returns the first match. Adding does not look for an existing pair, so of two equal entries the
// older one is found until it is removed.
Attachment* Find(int instance, int link)
{
    for (int i = 0; i < gLinks.count; i++)
        if (gLinks.items[i].model == instance && gLinks.items[i].link == link)
            return &gLinks.items[i];
    return nullptr;
}

// A box pointing away from its origin along its own Z.
int CreateBox(int* out, int colour)
{
    Mat4 local;
    Mat4Identity(&local);
    // Half the length, 0.05, moves the box along Z so that it starts at the origin instead of
    // being centred on it.
    local.m[11] = kBoxLength * 0.5f;
    return EngMdlCreateBox(out, kBoxSide, kBoxSide, kBoxLength, colour, local.m);
}

// The marker's world matrix: the rotation taking +Z onto dir, at point.
void PlaceAlong(int marker, const Vec3* point, const Vec3* dir)
{
    Mat4 toZ;
    Mat4Identity(&toZ);
    Mat4FromDirection(&toZ, dir, 0.0f);
    Mat4 m;
    // Transposing a rotation inverts it, turning "dir onto +Z" into "+Z onto dir". The position is
    // written afterwards because the transpose would move it into the bottom row.
    Mat4Transpose(&m, &toZ);
    m.m[3] = point->x;
    m.m[7] = point->y;
    m.m[11] = point->z;
    m.m[12] = m.m[13] = m.m[14] = 0.0f;
    m.m[15] = 1.0f;
    EngMdlSetMatrix(marker, m.m);
}

void PlaceAt(int marker, const Vec3* point)
{
    Mat4 m;
    Mat4Identity(&m);
    m.m[3] = point->x;
    m.m[7] = point->y;
    m.m[11] = point->z;
    EngMdlSetMatrix(marker, m.m);
}

int SetHidden(int instance, int link, int hidden)
{
    Attachment* a = Find(instance, link);
    if (a)
        for (int marker : a->markers)
            EngMdlSetHidden(marker, hidden);
    return 0;
}

} // namespace

int BgfxAddAttachment(int instance, int link, const char* nodeName, const Vec3* pos, const Vec3* dir)
{
    if (instance == 0 || link == 0)
        return 1;
    if (gLinks.count == gLinks.capacity) {
        const int room = gLinks.capacity == 0 ? 2 : gLinks.capacity * 2;
        // The result is checked before it replaces items, so a failed growth leaves the old list
        // usable. Capacity goes 2, 4, 8 and so on.
        void* grown = MemReallocArray(gLinks.items, room, sizeof(Attachment));
        if (!grown)
            return 1;
        gLinks.items = static_cast<Attachment*>(grown);
        gLinks.capacity = room;
    }
    Attachment* a = &gLinks.items[gLinks.count++];
    // New array space has no defined content. Zero marks a marker as not created, which removal
    // relies on.
    std::memset(a, 0, sizeof *a);
    a->model = instance;
    a->link = link;
    EngMdlFindNode(&a->node, instance, nodeName ? nodeName : "");
    if (pos)
        a->anchorPos = *pos;
    float length = 0.0f;
    if (dir)
        Vec3Length(&length, dir);
    // A null direction leaves length at 0, and one of 0.1 or shorter counts as none; such an
    // attachment gets spheres but no boxes.
    if (length > kMinDirection) {
        a->hasDir = 1;
        a->anchorDir = *dir;
    }
    EngMdlCreateSphere(&a->markers[BGFX_MARKER_ANCHOR_SPHERE], kSphereRadius, kSphereSegments,
                       BGFX_MARKER_ANCHOR_COLOUR);
    EngMdlCreateSphere(&a->markers[BGFX_MARKER_TARGET_SPHERE], kSphereRadius, kSphereSegments,
                       BGFX_MARKER_TARGET_COLOUR);
    if (a->hasDir) {
        CreateBox(&a->markers[BGFX_MARKER_ANCHOR_BOX], BGFX_MARKER_ANCHOR_COLOUR);
        CreateBox(&a->markers[BGFX_MARKER_TARGET_BOX], BGFX_MARKER_TARGET_COLOUR);
    }
    return 0;
}

int BgfxRemoveAttachments(int instance, int link)
{
    Attachment* a = Find(instance, link);
    if (!a)
        return 0;
    for (int marker : a->markers)
        if (marker != 0)
            EngMdlDelete(marker);
    const int index = static_cast<int>(a - gLinks.items);
    // Closes the gap and keeps the order: removing index 1 of 5 moves three entries. Pointers to
    // later entries then refer to different attachments.
    std::memmove(a, a + 1, sizeof(Attachment) * (gLinks.count - index - 1));
    gLinks.count--;
    return 0;
}

int BgfxUpdateAttachment(int instance, int link, const Vec3* target, const Vec3* targetDir)
{
    Attachment* a = Find(instance, link);
    if (!a)
        return 0;
    Mat4 world;
    Mat4Identity(&world);
    EngMdlGetNodeWorldMatrix(a->model, a->node, world.m);
    Vec3 anchor;
    Mat4TransformPoint(&anchor, &world, &a->anchorPos);
    PlaceAt(a->markers[BGFX_MARKER_ANCHOR_SPHERE], &anchor);
    if (a->hasDir) {
        Vec3 dir;
        // The direction is only rotated, since the node's position must not affect it; the anchor
        // point above takes the full transform.
        Mat4RotateVec(&dir, &world, &a->anchorDir);
        PlaceAlong(a->markers[BGFX_MARKER_ANCHOR_BOX], &anchor, &dir);
    }
    // Without a target, its markers stay where they were last placed.
    if (target)
        PlaceAt(a->markers[BGFX_MARKER_TARGET_SPHERE], target);
    if (a->hasDir && targetDir && target) {
        const int box = a->markers[BGFX_MARKER_TARGET_BOX];
        // A zero vector gives no orientation to build a matrix from, so the box is hidden instead
        // of placed.
        if (targetDir->x == 0.0f && targetDir->y == 0.0f && targetDir->z == 0.0f) {
            EngMdlSetHidden(box, 1);
        } else {
            PlaceAlong(box, target, targetDir);
        }
    }
    return 0;
}

int BgfxShowAttachments(int instance, int link)
{
    return SetHidden(instance, link, 0);
}

int BgfxHideAttachments(int instance, int link)
{
    return SetHidden(instance, link, 1);
}

int BgfxAttachmentCount()
{
    return gLinks.count;
}

int BgfxAttachmentCapacity()
{
    return gLinks.capacity;
}

// The pointer leads into the list itself and holds only until an add, a removal or a free.
const Attachment* BgfxGetAttachment(int index)
{
    return index >= 0 && index < gLinks.count ? &gLinks.items[index] : nullptr;
}

void BgfxFreeAttachments()
{
    MemFree(gLinks.items);
    // Count and capacity return to zero with the pointer, so a later add starts a new list.
    std::memset(&gLinks, 0, sizeof gLinks);
}
