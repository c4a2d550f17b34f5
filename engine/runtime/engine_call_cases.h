// How a case of EngineCall reads its slots and calls its handler, and the
// cases that do more than forward: a fixed argument added, slots reordered,
// or small work of their own. Those that wait for a subsystem take its
// services as template arguments, so that the subsystem joins by naming them
// in the opcode table, e.g. (EcSprLoad<SprLoad>).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <type_traits>

#include "engine/runtime/mod_events.h"
#include "interface/engine_call.h"

// ---- Slots ----------------------------------------------------------------
// A slot as read from the argument list, keyed by the type the opcode table
// gives it (EC_TYPE_<kind> of interface/engine_call.h). A scalar converts to
// the parameter types its kind can stand for; a pointer is read as exactly
// the table's type, and EcRunCase asserts that the handler takes exactly that
// type, so table and handler cannot drift apart.

struct EcInt {
    int value;
    template <class T>
    requires(std::is_integral_v<T> || std::is_enum_v<T>) operator T() const { return static_cast<T>(value); }
};

struct EcFloat {
    float value;
    template <class T>
    requires std::is_same_v<T, float>
    operator T() const { return value; }
};

struct EcChar {
    uint8_t value;
    template <class T>
    requires std::is_integral_v<T>
    operator T() const { return static_cast<T>(value); }
};

template <class T> struct EcSlot;

template <> struct EcSlot<int> {
    using Type = EcInt;
    static EcInt Read(va_list* args) { return {va_arg(*args, int)}; }
};

// A float travels widened to double and is narrowed back here.
template <> struct EcSlot<float> {
    using Type = EcFloat;
    static EcFloat Read(va_list* args) { return {static_cast<float>(va_arg(*args, double))}; }
};

// A char travels as an int; only its low byte counts.
template <> struct EcSlot<uint8_t> {
    using Type = EcChar;
    static EcChar Read(va_list* args) { return {static_cast<uint8_t>(va_arg(*args, int))}; }
};

// A kind-p slot: read as the pointer it is, taken by no handler.
template <> struct EcSlot<EcUntyped> {
    using Type = EcUntyped;
    static EcUntyped Read(va_list* args) { return {va_arg(*args, void*)}; }
};

// Every pointer travels as a void* (the stubs pass it so).
template <class T> struct EcSlot<T*> {
    using Type = T*;
    static T* Read(va_list* args) { return static_cast<T*>(va_arg(*args, void*)); }
};

// The slot types of a table row as template arguments: EC_EACH(EC_SLOT_TYPE,
// (i,s)) gives , int, const char*.
#define EC_SLOT_TYPE(n, kind) , EC_TYPE_##kind

// The slot kind letters of a table row, for tools that list calls:
// EC_EACH(EC_KIND, (i,s,f)) gives , 'i', 'p', 'f'.
#define EC_KIND(n, kind) , EC_KIND_##kind
#define EC_KIND_i 'i'
#define EC_KIND_f 'f'
#define EC_KIND_c 'c'
#define EC_KIND_s 'p'
#define EC_KIND_t 'p'
#define EC_KIND_pi 'p'
#define EC_KIND_ci 'p'
#define EC_KIND_pf 'p'
#define EC_KIND_cf 'p'
#define EC_KIND_v 'p'
#define EC_KIND_cv 'p'
#define EC_KIND_P(T) 'p'
#define EC_KIND_C(T) 'p'
#define EC_KIND_p 'p'

// Whether a handler's parameter P may receive a slot the table types as S:
// a pointer only as exactly that pointer, a scalar as the types its slot
// converts to.
template <class S, class P> constexpr bool EcSlotFits()
{
    if constexpr (std::is_pointer_v<S>)
        return std::is_same_v<S, P>;
    else
        return std::is_convertible_v<typename EcSlot<S>::Type, P>;
}

template <class F> struct EcParams;
template <class R, class... P> struct EcParams<R (*)(P...)> {
    template <class... S> static constexpr bool Fit()
    {
        if constexpr (sizeof...(S) != sizeof...(P))
            return false;
        else
            return (EcSlotFits<S, P>() && ...);
    }
};

// The handler's int result; 0 for a service that gives none.
template <class F, class... A> int EcInvoke(F handler, A... slots)
{
    if constexpr (std::is_void_v<std::invoke_result_t<F, A...>>) {
        handler(slots...);
        return 0;
    } else {
        return static_cast<int>(handler(slots...));
    }
}

// Calls Handler with the slots it is built from. Built with braces, which
// are evaluated left to right, it reads the slots in order.
template <auto Handler> struct EcCall {
    int result;
    template <class... S> EcCall(S... slots) : result(EcInvoke(Handler, slots...)) {}
};

// One case: reads the slots of the table's Types in order and calls Handler
// with them, one argument per slot. A null Handler (no service yet) reads
// nothing.
template <auto Handler, class... Types> int EcRunCase(va_list* args)
{
    if constexpr (std::is_null_pointer_v<decltype(Handler)>) {
        (void)args;
        return 0;
    } else {
        static_assert(EcParams<decltype(Handler)>::template Fit<Types...>(),
                      "the handler's parameters are not the opcode table's slot types");
        return EcCall<Handler>{EcSlot<Types>::Read(args)...}.result;
    }
}

// ---- Cases of their own ---------------------------------------------------

// 13: the generator's next value in 0..1, narrowed into the caller's float.
int EcMthRandomUnit(float* out);
// 14: the generator's next int into the caller's int.
int EcMthRandomNext(int* out);

// 29 and 30: the game passes the calendar time by its address.
int EcSysGetLocalDate(const int* time, int* year, int* month, int* day);
int EcSysGetLocalTime(const int* time, int* hour, int* minute, int* second);

// 41 to 43 and 46: the game module's key or text is taken literally, never
// as a format. A text read by 41 is cut to ENG_CFG_TEXT_SIZE bytes, the
// room the game module gives it.
int EcCfgReadString(int cfg, char* text, const char* key);
int EcCfgReadInt(int cfg, int* value, const char* key);
int EcCfgReadFloat(int cfg, float* value, const char* key);
int EcDocAddParagraph(int document, int fontSize, int bold, const char* text);

// The cases below wait for their subsystems; each names in its template
// arguments the services it calls.

// 58: the aspect mode, then the UI area that results becomes the mouse's area.
template <auto GlSetAspectMode, auto GlGetUiRect, auto InpSetMouseRect> int EcGlSetAspectMode(int mode)
{
    EcInvoke(GlSetAspectMode, mode);
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    EcInvoke(GlGetUiRect, &x1, &y1, &x2, &y2);
    EcInvoke(InpSetMouseRect, x1, y1, x2, y2);
    return 0;
}

// 92: the game module never asks for the depth write to be kept off.
template <auto MdlSetAlpha> int EcMdlSetAlpha(int instance, float alpha)
{
    return EcInvoke(MdlSetAlpha, instance, alpha, 1);
}

// 152, 153: the game passes one word more than the service takes.
template <auto MdlCreateFromResource> int EcMdlCreateFromResource(int* handle, int resource, int)
{
    return EcInvoke(MdlCreateFromResource, handle, resource);
}

template <auto MdlCreateFromResourceNode>
int EcMdlCreateFromResourceNode(int* handle, int resource, int parent, const char* node, int)
{
    return EcInvoke(MdlCreateFromResourceNode, handle, resource, parent, node);
}

// 183: text drawn centred (1) or right-aligned (2) on x; any other
// justification draws at x. A font that does not exist draws nothing and
// its failure is the result, whatever the width said.
template <auto FntTextWidth, auto FntDrawText>
int EcFntDrawTextJustified(int font, float x, float y, float size, int colour, const char* text, int justify)
{
    if (justify == 1 || justify == 2) {
        float width = 0;
        EcInvoke(FntTextWidth, &width, font, size, text);
        x = justify == 1 ? static_cast<float>(x - width / 2.0) : x - width;
    }
    return EcInvoke(FntDrawText, font, x, y, size, colour, text);
}

// 210: environment maps are loaded without options.
template <auto EnvLoad> int EcEnvLoad(int* handle, const char* file)
{
    return EcInvoke(EnvLoad, handle, file, 0);
}

// 229: the game passes (out handle, file); the sprite service takes them the
// other way round.
template <auto SprLoad> int EcSprLoad(int* handle, const char* file)
{
    return EcInvoke(SprLoad, file, handle);
}

// 230: as 229 with the texture pack between file and handle.
template <auto SprLoadFrom> int EcSprLoadFrom(int* handle, const char* file, const char* pack)
{
    return EcInvoke(SprLoadFrom, file, pack, handle);
}

// 244: loads a UI definition that asks the game module for its back, accept
// and alternate actions; once loaded, its aspect sets the UI area and the UI
// area becomes the mouse's area. The load's result either way.
template <auto GuiLoadUidef, auto GuiGetUiAspect, auto GlSetUiAspect, auto GlGetUiRect, auto InpSetMouseRect>
int EcGuiLoadUidef(const char* file, const char* language)
{
    const int result = EcInvoke(GuiLoadUidef, file, language, ModQueryUi);
    if (result == 0) {
        float aspect = 0;
        EcInvoke(GuiGetUiAspect, &aspect);
        EcInvoke(GlSetUiAspect, aspect);
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        EcInvoke(GlGetUiRect, &x1, &y1, &x2, &y2);
        EcInvoke(InpSetMouseRect, x1, y1, x2, y2);
    }
    return result;
}

// 253: (key, out text) from the game, (out text, key) to the service.
template <auto GuiTextLookup> int EcGuiTextLookup(const char* key, char* text)
{
    return EcInvoke(GuiTextLookup, text, key);
}

// 256: every dialog the game module opens reports to it through the dialog
// mailbox, its opening message included.
template <auto GuiDialogOpen> int EcGuiDialogOpen(int* handle, const char* name)
{
    return EcInvoke(GuiDialogOpen, handle, name, ModSendDialogEvent);
}

// 261: the service fills x1, x2, y1, y2 in that order; the game receives
// the corners as x1, y1, x2, y2.
template <auto GuiGetItemRect> int EcGuiGetItemRect(int item, float* x1, float* y1, float* x2, float* y2)
{
    return EcInvoke(GuiGetItemRect, item, x1, x2, y1, y2);
}

// 262: (dialog, name, out handle) from the game; the service takes the
// handle before the name.
template <auto GuiFindItem> int EcGuiFindItem(int dialog, const char* name, int* handle)
{
    return EcInvoke(GuiFindItem, dialog, handle, name);
}

// 293: the game module can only switch the list option on.
template <auto GuiListSetFlag> int EcGuiListSetFlag(int item)
{
    return EcInvoke(GuiListSetFlag, item, 1);
}

// 584: a respawned bike is free (hold mode 0).
template <auto BikeRespawn> int EcBikeRespawn(int bike, float x, float z, float heading, float height)
{
    return EcInvoke(BikeRespawn, bike, x, z, heading, height, 0);
}

// 585: choice 0 holds the bike at the point (hold mode 1), choice 1 also
// hides the rider (hold mode 2).
template <auto BikeRespawn> int EcBikeRespawnHeld(int bike, float x, float z, float heading, float height, int choice)
{
    return EcInvoke(BikeRespawn, bike, x, z, heading, height, choice + 1);
}

// 672: videos are opened without options.
template <auto VidOpen> int EcVidOpen(int* handle, const char* file)
{
    return EcInvoke(VidOpen, handle, file, 0);
}

// 759 and 809: the world-data services also ask the track surface which
// cells changed, through GridPointer, handed on between slots 7 and 8.
template <auto SetWorldData, auto GridPointer>
int EcNetSetWorldData(int row, void* grid, int width, int height, int cellBytes, int tileWidth, int tileHeight,
                      int world, int layer)
{
    return EcInvoke(SetWorldData, row, grid, width, height, cellBytes, tileWidth, tileHeight, GridPointer, world,
                    layer);
}

// 793: one opcode for both: a nonzero flag bans the peer's address before
// ejecting it.
template <auto NetServerBanAndEject, auto NetServerEject, int BanReason> int EcNetServerEjectOrBan(int peer, int ban)
{
    return ban != 0 ? EcInvoke(NetServerBanAndEject, peer, BanReason) : EcInvoke(NetServerEject, peer, 0);
}

// 801: lines of the remote-administration link reach the console's handler.
template <auto NetAdminOpen, auto ConsoleCallback> int EcNetAdminOpen(int port, const char* password)
{
    return EcInvoke(NetAdminOpen, port, password, ConsoleCallback);
}

// 881: frames are allocated without options.
template <auto RecAllocFrames> int EcRecAllocFrames(int recorder, int length)
{
    return EcInvoke(RecAllocFrames, recorder, length, 0);
}
