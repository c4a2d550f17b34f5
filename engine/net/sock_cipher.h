// The datagram cipher: Blowfish (16 rounds, ECB, each 8-byte block read as two
// big-endian 32-bit halves) under one 32-character key shared by every peer of
// a deployment. It keeps casual eyes off the wire; it is no protection against
// anyone who holds the program, since the key travels inside it.
// The key is the "-set" value named by SOCK_KEY_SETTING when one is given
// (exactly 32 printable ASCII characters), else SOCK_DEFAULT_KEY.
#pragma once

#include <cstdint>

constexpr int SOCK_KEY_LENGTH = 32;
constexpr const char* SOCK_KEY_SETTING = "netkey";
constexpr const char* SOCK_DEFAULT_KEY = "Morvale race traffic, not secret";

struct BlowfishContext {
    uint32_t p[18];
    uint32_t s[4][256];
};

// The published initial tables (digits of pi).
extern const uint32_t kBlowfishInitP[18];
extern const uint32_t kBlowfishInitS[4][256];

// Standard key schedule over key bytes (1..72 of them, used cyclically).
void BfInit(BlowfishContext* ctx, const uint8_t* key, int keyLength);
// One block, halves in and out.
void BfEncipher(const BlowfishContext* ctx, uint32_t* left, uint32_t* right);
void BfDecipher(const BlowfishContext* ctx, uint32_t* left, uint32_t* right);
// Whole 8-byte blocks in place (a shorter tail is left alone), each block's
// bytes 0..3 and 4..7 read and written as big-endian halves.
void BfEncipherBlocks(const BlowfishContext* ctx, uint8_t* data, int length);
void BfDecipherBlocks(const BlowfishContext* ctx, uint8_t* data, int length);

// Checks a key setting: 0 when it is 32 printable ASCII characters, else 1.
int SockCheckKey(const char* key);
