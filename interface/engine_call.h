// The game module's side of EngineCall: the EngineOpcode enumeration and one
// stub per service the game module uses, both expanded from the table in
// engine_opcodes.h. A stub passes its opcode and its parameters, one slot
// each and in order, through gEngineCall and returns what the engine
// returns. Floats travel as doubles and chars as zero-extended ints: that is
// what a variable argument list carries on every ABI we build for.
#pragma once

#include <cstdint>

#include "interface/engine_opcodes.h"
#include "interface/game_module.h"

// ---- Slot lists -----------------------------------------------------------
// EC_EACH(M, kinds) expands M(n, kind) for each slot n = 1.. of a kinds list
// such as (i,p,f).

#define EC_CAT_(a, b) a##b
#define EC_CAT(a, b) EC_CAT_(a, b)
#define EC_UNPAREN(...) __VA_ARGS__
#define EC_APPLY(m, args) m args
#define EC_DROP_FIRST_(first, ...) __VA_ARGS__
#define EC_DROP_FIRST(...) EC_DROP_FIRST_(__VA_ARGS__)

// clang-format off
#define EC_EACH_0(M, ...)
#define EC_EACH_1(M, A) M(1, A)
#define EC_EACH_2(M,A,B) EC_EACH_1(M,A) M(2,B)
#define EC_EACH_3(M,A,B,C) EC_EACH_2(M,A,B) M(3,C)
#define EC_EACH_4(M,A,B,C,D) EC_EACH_3(M,A,B,C) M(4,D)
#define EC_EACH_5(M,A,B,C,D,E) EC_EACH_4(M,A,B,C,D) M(5,E)
#define EC_EACH_6(M,A,B,C,D,E,F) EC_EACH_5(M,A,B,C,D,E) M(6,F)
#define EC_EACH_7(M,A,B,C,D,E,F,G) EC_EACH_6(M,A,B,C,D,E,F) M(7,G)
#define EC_EACH_8(M,A,B,C,D,E,F,G,H) EC_EACH_7(M,A,B,C,D,E,F,G) M(8,H)
#define EC_EACH_9(M,A,B,C,D,E,F,G,H,I) EC_EACH_8(M,A,B,C,D,E,F,G,H) M(9,I)
#define EC_EACH_10(M,A,B,C,D,E,F,G,H,I,J) EC_EACH_9(M,A,B,C,D,E,F,G,H,I) M(10,J)
#define EC_EACH_11(M,A,B,C,D,E,F,G,H,I,J,K) EC_EACH_10(M,A,B,C,D,E,F,G,H,I,J) M(11,K)
#define EC_EACH_12(M,A,B,C,D,E,F,G,H,I,J,K,L) EC_EACH_11(M,A,B,C,D,E,F,G,H,I,J,K) M(12,L)
#define EC_EACH_13(M,A,B,C,D,E,F,G,H,I,J,K,L,N) EC_EACH_12(M,A,B,C,D,E,F,G,H,I,J,K,L) M(13,N)
#define EC_EACH_14(M,A,B,C,D,E,F,G,H,I,J,K,L,N,O) EC_EACH_13(M,A,B,C,D,E,F,G,H,I,J,K,L,N) M(14,O)
#define EC_EACH_15(M,A,B,C,D,E,F,G,H,I,J,K,L,N,O,P) EC_EACH_14(M,A,B,C,D,E,F,G,H,I,J,K,L,N,O) M(15,P)
#define EC_EACH_16(M,A,B,C,D,E,F,G,H,I,J,K,L,N,O,P,Q) EC_EACH_15(M,A,B,C,D,E,F,G,H,I,J,K,L,N,O,P) M(16,Q)
#define EC_EACH_17(M,A,B,C,D,E,F,G,H,I,J,K,L,N,O,P,Q,R) EC_EACH_16(M,A,B,C,D,E,F,G,H,I,J,K,L,N,O,P,Q) M(17,R)
#define EC_EACH_18(M,A,B,C,D,E,F,G,H,I,J,K,L,N,O,P,Q,R,S) EC_EACH_17(M,A,B,C,D,E,F,G,H,I,J,K,L,N,O,P,Q,R) M(18,S)
#define EC_EACH_19(M,A,B,C,D,E,F,G,H,I,J,K,L,N,O,P,Q,R,S,T) EC_EACH_18(M,A,B,C,D,E,F,G,H,I,J,K,L,N,O,P,Q,R,S) M(19,T)
#define EC_EACH_20(M,A,B,C,D,E,F,G,H,I,J,K,L,N,O,P,Q,R,S,T,U) EC_EACH_19(M,A,B,C,D,E,F,G,H,I,J,K,L,N,O,P,Q,R,S,T) M(20,U)
#define EC_COUNT_(A,B,C,D,E,F,G,H,I,J,K,L,N,O,P,Q,R,S,T,U,COUNT,...) COUNT
#define EC_COUNT(...) EC_COUNT_(__VA_ARGS__ __VA_OPT__(, ) 20,19,18,17,16,15,14,13,12,11,10,9,8,7,6,5,4,3,2,1,0)
// clang-format on

#define EC_EACH(M, kinds) EC_APPLY(EC_CAT(EC_EACH_, EC_COUNT kinds), (M, EC_UNPAREN kinds))

// ---- Slot kinds -----------------------------------------------------------
// One token per argument slot in the opcode table. EC_TYPE_<kind> is the C++
// type the slot carries: the stub's parameter type and, exactly, the
// handler's. A record pointer names its record, so a wrong record handed to
// a stub does not compile.
//   i  int                  f  float (travels as a double)
//   c  one-byte char (travels as an int, zero-extended)
//   s  const char*: text in  t  char*: text out
//   pi int*: int out        ci const int*: ints in
//   pf float*: float out    cf const float*: floats in (vectors, matrices)
//   v  void*: bytes out     cv const void*: bytes in (really untyped: a
//      datagram, a block of the game's own layout, with its size)
//   P(T) T*                 C(T) const T*: a record (or T* a pointer to one)
//   p  a pointer of a value whose service is not built: it gets its type
//      when its handler joins; the engine refuses p on a served value.
#define EC_TYPE_i int
#define EC_TYPE_f float
#define EC_TYPE_c uint8_t
#define EC_TYPE_s const char*
#define EC_TYPE_t char*
#define EC_TYPE_pi int*
#define EC_TYPE_ci const int*
#define EC_TYPE_pf float*
#define EC_TYPE_cf const float*
#define EC_TYPE_v void*
#define EC_TYPE_cv const void*
#define EC_TYPE_P(T) T*
#define EC_TYPE_C(T) const T*
#define EC_TYPE_p EcUntyped

// The pointer of a kind-p slot: any pointer converts to it, and no handler
// takes it, so a served value cannot keep the kind.
struct EcUntyped {
    const void* value;
    EcUntyped(const void* pointer) : value(pointer) {}
};

// A stub's parameter of slot n, with a leading comma.
#define EC_PARAM(n, kind) , EC_TYPE_##kind a##n

// What a stub puts into slot n, with a leading comma: every pointer travels
// as a void*, which is how the engine reads it back.
#define EC_PASS(n, kind) , EC_PASS_##kind(a##n)
#define EC_PASS_i(name) name
#define EC_PASS_f(name) static_cast<double>(name)
#define EC_PASS_c(name) static_cast<int>(name)
#define EC_PASS_POINTER(name) const_cast<void*>(static_cast<const void*>(name))
#define EC_PASS_s EC_PASS_POINTER
#define EC_PASS_t EC_PASS_POINTER
#define EC_PASS_pi EC_PASS_POINTER
#define EC_PASS_ci EC_PASS_POINTER
#define EC_PASS_pf EC_PASS_POINTER
#define EC_PASS_cf EC_PASS_POINTER
#define EC_PASS_v EC_PASS_POINTER
#define EC_PASS_cv EC_PASS_POINTER
#define EC_PASS_P(T) EC_PASS_POINTER
#define EC_PASS_C(T) EC_PASS_POINTER
#define EC_PASS_p(name) const_cast<void*>(name.value)

// A stub's parameter list.
#define EC_STUB_PARAMS(kinds) EC_DROP_FIRST(0 EC_EACH(EC_PARAM, kinds))

// ---- Opcodes and stubs ----------------------------------------------------

// Room for the text that EngCfgReadString fills: the longest value a
// slash-key file can hold, with its end mark.
constexpr int ENG_CFG_TEXT_SIZE = 1024;

#define EC_ENUMERATOR(value, NAME, Name, stub, kinds, handler) EC_##NAME = value,
enum EngineOpcode { ENGINE_OPCODES(EC_ENUMERATOR) };
#undef EC_ENUMERATOR

#define EC_STUB_DECLARATION(value, NAME, Name, stub, kinds, handler) EC_STUB_DECLARATION_##stub(Name, kinds)
#define EC_STUB_DECLARATION_STUB(Name, kinds) int Eng##Name(EC_STUB_PARAMS(kinds));
#define EC_STUB_DECLARATION_NOSTUB(Name, kinds)
ENGINE_OPCODES(EC_STUB_DECLARATION)
#undef EC_STUB_DECLARATION
