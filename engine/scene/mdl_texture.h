// The model texture registry: every texture of models, resources, paints and
// terrain is registered once by name, size and stamps and shared through a
// reference count; name rules give mirror, live-screen and editable flags;
// one texture-size budget decides the size each entry is uploaded at.
#pragma once

#include "engine/render/tex_packed.h"
#include "engine/scene/mdl_records.h"

// Empties the instance, texture and mesh-data tables and binds the
// renderer's texture-release hook.
void MdlInit();
// Head of the registry list (tests and the context change walk it).
TextureEntry* MdlTexFirst();
// The flags the name rules add to flags for a texture called name.
int MdlTexNameFlags(const char* name, int flags);
// 1 with an existing entry taken (count raised), 0 with a new one (count 1,
// data left for the caller), 2 with none when memory runs out. desc->flags
// take the name rules.
int MdlTexRegister(TextureEntry** out, TextureDesc* desc);
// Drops one reference; the last frees the entry and its GL objects.
void MdlTexRelease(TextureEntry* entry);
void MdlTexDeleteGl(TextureEntry* entry);
// Creates the entry's GL textures at its budget size.
void MdlTexUpload(TextureEntry* entry);
// Sends an editable entry's working pixels to its GL texture unless the
// texture already holds them; 1 when they were sent.
int MdlTexSendWork(TextureEntry* entry);
// Applies the budget to the registry and uploads what changed.
void MdlTexUploadAll();
// The budget on plain sizes: widths and heights are rewritten in place;
// fixed marks entries the budget never reduces; percent is the reduction.
void MdlTexBudget(int count, int* widths, int* heights, const bool* fixed, int percent);
// The properties TexLoadEmbedded keys the cache by.
void MdlTexRecordOf(const TextureEntry* entry, TexRecord* out);
// How many entries are registered.
int MdlTexCount();

// Paint lists: the open PNT files whose textures replace a model's own.
void MdlPaintListInit(PaintList* list);
// 0 with the file's entries added; 1 for a null path, an 11th file, a file
// that does not open, is not a paint or is cut short (nothing added then).
int MdlPaintListAdd(PaintList* list, const char* path);
void MdlPaintListFree(PaintList* list);
// Adds each '|'-separated path of text (may be null); pieces that fail or
// are longer than a path are left out.
void MdlPaintListAddAll(PaintList* list, const char* text);
// 1-based paint entry providing desc (and every extra frame at the entry's
// size), with desc's size and stamps taken from the paint; 0 when none.
int MdlFindTextureSource(const PaintList* list, TextureDesc* desc);
// The packed data of entry number (1-based); 1 for a number outside the list
// or data that cannot be read.
int MdlReadPaintTexture(const PaintList* list, int number, int* outSize, uint8_t** outData, int* outKind,
                        const TextureEntry* entry, int frame);

// The names the sprite loader knows them by: a folder list is a paint list.
void MdlFolderListInit(PaintList* list);
int MdlFolderListAdd(PaintList* list, const char* path);
void MdlFolderListFree(PaintList* list);
// Reads the packed data of entry index (1-based) into a new buffer freed
// with free; 1 for a null list, an index outside it or unreadable data.
int MdlReadEmbeddedTexture(const PaintList* list, int index, int* outSize, uint8_t** outData);
