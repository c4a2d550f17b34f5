// Address records: text in and out, the 19-byte wire form, equality, name
// resolution.
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "engine/net/sock_internal.h"

namespace {

// Locale-free and usable with any char value, where isdigit needs a non-negative argument.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One or more decimal digits at *p; the value saturates far above any field's
// limit so that long runs of digits cannot overflow.
bool ReadDecimal(const char** p, unsigned long* out)
{
    const char* s = *p;
    if (!IsDigit(*s))
        return false;
    unsigned long v = 0;
    for (; IsDigit(*s); ++s) {
        // Stops growing at nine digits, so the value fits even a 32-bit unsigned long:
        // "4294967297" is read as 429496729, still above 255 and 65535, and cannot wrap round to a
        // small number that passes. The loop goes on to consume the remaining digits.
        if (v < 100000000UL)
            v = v * 10 + static_cast<unsigned long>(*s - '0');
    }
    *p = s;
    *out = v;
    return true;
}

// The whole text is a port of at most 65535.
bool ReadPort(const char* text, uint16_t* out)
{
    unsigned long v;
    const char* p = text;
    // The test for the terminator makes trailing text a failure, so "80x" is no port. An empty
    // text fails in ReadDecimal.
    if (!ReadDecimal(&p, &v) || *p != 0 || v > 65535)
        return false;
    *out = static_cast<uint16_t>(v);
    return true;
}

// "a.b.c.d" with an optional ":port"; anything after the fourth number other
// than a colon and a port is ignored.
bool ParseIpv4(const char* text, NetAddress* out)
{
    unsigned long part[4];
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*p != '.')
                return false;
            ++p;
        }
        if (!ReadDecimal(&p, &part[i]) || part[i] > 255)
            return false;
    }
    unsigned long port = 0;
    if (*p == ':') {
        ++p;
        // A colon without digits after it is accepted and leaves the port 0.
        if (IsDigit(*p)) {
            ReadDecimal(&p, &port);
            if (port > 65535)
                return false;
        }
    }
    // The record is written only once every number has passed, so a failed attempt leaves it
    // untouched for the next parser.
    memset(out, 0, sizeof(*out));
    out->family = NET_FAMILY_IPV4;
    for (int i = 0; i < 4; ++i)
        out->ip[i] = static_cast<uint8_t>(part[i]);
    out->port = static_cast<uint16_t>(port);
    out->valid = 1;
    return true;
}

// "[ipv6]", "[ipv6]:port" or a bare "ipv6" (port 0).
bool ParseIpv6(const char* text, NetAddress* out)
{
    char host[NET_ADDRESS_TEXT_SIZE];
    uint16_t port = 0;
    if (text[0] == '[') {
        const char* close = strchr(text, ']');
        if (!close)
            return false;
        int n = static_cast<int>(close - text - 1);
        // Rejects "[]" and keeps one byte for the terminator. For "[::1]:80" the bracket closes at
        // index 4, so n is 3 and host becomes "::1".
        if (n <= 0 || n >= static_cast<int>(sizeof(host)))
            return false;
        memcpy(host, text + 1, static_cast<size_t>(n));
        host[n] = 0;
        // After the bracket only the end or a colon with a complete port may follow. Unlike the
        // IPv4 form, "[::1]:" fails, because ReadPort needs a digit.
        if (close[1] != 0 && (close[1] != ':' || !ReadPort(close + 2, &port)))
            return false;
    } else {
        if (strlen(text) >= sizeof(host))
            return false;
        StrCopy(host, sizeof(host), text);
    }
    uint8_t ip[16];
    if (PlatSockTextToIp(6, host, ip) != 0)
        return false;
    memset(out, 0, sizeof(*out));
    out->family = NET_FAMILY_IPV6;
    memcpy(out->ip, ip, 16);
    out->port = port;
    out->valid = 1;
    return true;
}

// The loopback field has to be tested too, because in a loopback record the family field holds a
// slot number, not a family.
bool IsIpFamily(const NetAddress* a)
{
    return a->loopback == 0 && (a->family == NET_FAMILY_IPV4 || a->family == NET_FAMILY_IPV6);
}

} // namespace

// Translates the engine's family numbers 2 and 23 to the platform layer's 4 and 6. Returns 0 with
// the output zeroed for a loopback address or another family, so the caller must check the result
// before using it.
int SockToPlat(const NetAddress* address, PlatSockAddr* out)
{
    memset(out, 0, sizeof(*out));
    if (!IsIpFamily(address))
        return 0;
    out->family = address->family == NET_FAMILY_IPV4 ? 4 : 6;
    out->port = address->port;
    memcpy(out->ip, address->ip, out->family == 4 ? 4 : 16);
    out->flowInfo = address->flowInfo;
    out->scopeId = address->scopeId;
    return 1;
}

// The reverse of SockToPlat. A family other than 4 or 6 leaves the record zeroed with valid 0,
// which is the only sign of failure.
void SockFromPlat(const PlatSockAddr* plat, NetAddress* out)
{
    memset(out, 0, sizeof(*out));
    if (plat->family != 4 && plat->family != 6)
        return;
    out->family = plat->family == 4 ? NET_FAMILY_IPV4 : NET_FAMILY_IPV6;
    out->port = plat->port;
    memcpy(out->ip, plat->ip, plat->family == 4 ? 4 : 16);
    // An IPv4 record keeps both fields at 0 from the memset, whatever the platform record holds.
    if (plat->family == 6) {
        out->flowInfo = plat->flowInfo;
        out->scopeId = plat->scopeId;
    }
    out->valid = 1;
}

void SockMapToIpv6(const NetAddress* address, NetAddress* out)
{
    *out = *address;
    if (address->loopback != 0 || address->family != NET_FAMILY_IPV4)
        return;
    out->family = NET_FAMILY_IPV6;
    memset(out->ip, 0, sizeof(out->ip));
    out->ip[10] = 0xff;
    out->ip[11] = 0xff;
    memcpy(out->ip + 12, address->ip, 4);
    out->flowInfo = 0;
    out->scopeId = 0;
}

void SockSetFailureAddress(NetAddress* out)
{
    memset(out, 0, sizeof(*out));
    out->family = NET_FAMILY_IPV4;
    memset(out->ip, 0xff, 4);
    SockSetError(SOCK_ERR_ADDRESS);
}

void SockSetAddressPort(NetAddress* address, uint16_t port)
{
    if (address && IsIpFamily(address))
        address->port = port;
}

uint16_t SockGetAddressPort(const NetAddress* address)
{
    return address && IsIpFamily(address) ? address->port : 0;
}

// Flow info, scope id and the valid flag take no part in the comparison.
int SockAddressEquals(const NetAddress* a, const NetAddress* b)
{
    if (!a || !b) {
        SockSetError(SOCK_ERR_NULL);
        return 0;
    }
    if (a->loopback != b->loopback)
        return 0;
    // For loopback records the slot in the low byte of family decides, and ip and port are
    // ignored.
    if (a->loopback != 0)
        return (a->family & 0xff) == (b->family & 0xff);
    NetAddress x = *a, y = *b;
    if (x.family != y.family) {
        SockMapToIpv6(a, &x);
        SockMapToIpv6(b, &y);
    }
    if (x.family != y.family)
        return 0;
    if (x.family == NET_FAMILY_IPV4) {
        if (memcmp(x.ip, y.ip, 4) != 0)
            return 0;
    } else if (x.family == NET_FAMILY_IPV6) {
        if (memcmp(x.ip, y.ip, 16) != 0)
            return 0;
    } else {
        // Records of an unknown family never match, not even two zeroed ones.
        return 0;
    }
    return x.port == y.port;
}

int SockParseAddress(const char* text, NetAddress* outAddress)
{
    if (!text || !outAddress) {
        SockSetError(SOCK_ERR_NULL);
        return 0;
    }
    // IPv4 goes first and gives up early on IPv6 text: "2001:db8::1" fails because 2001 is above
    // 255, "::1" because it starts without a digit.
    if (ParseIpv4(text, outAddress) || ParseIpv6(text, outAddress))
        return 1;
    SockSetFailureAddress(outAddress);
    return 0;
}

int SockResolveName(const char* text, NetAddress* outAddress)
{
    if (!text || !outAddress) {
        SockSetError(SOCK_ERR_NULL);
        return 0;
    }
    // Numeric text first: it needs no resolver, and an IPv6 address holds
    // colons that are not a port separator.
    if (SockParseAddress(text, outAddress))
        return 1;
    char host[256];
    uint16_t port = 0;
    // The last colon splits host from port. For "host:80" hostLength is 4 and the port 80; "host:"
    // is accepted with port 0, while ":80" has an empty host and fails.
    const char* colon = strrchr(text, ':');
    size_t hostLength = colon ? static_cast<size_t>(colon - text) : strlen(text);
    if (hostLength == 0 || hostLength >= sizeof(host) || (colon && colon[1] != 0 && !ReadPort(colon + 1, &port))) {
        SockSetFailureAddress(outAddress);
        return 0;
    }
    memcpy(host, text, hostLength);
    host[hostLength] = 0;
    PlatSockAddr plat;
    if (PlatSockResolve(host, &plat) != 0) {
        SockSetFailureAddress(outAddress);
        return 0;
    }
    SockFromPlat(&plat, outAddress);
    // Set after the conversion, which overwrites the whole record, so the port from the text
    // replaces whatever the resolver filled in.
    outAddress->port = port;
    return 1;
}

char* SockFormatAddress(const NetAddress* address, char* text, int size)
{
    if (!address || !text || size <= 0)
        return text;
    // The buffer is left as it is here, so a caller that prints it must have put a string there
    // beforehand.
    if (!IsIpFamily(address))
        return text;
    if (address->family == NET_FAMILY_IPV4) {
        const uint8_t* ip = address->ip;
        if (address->port != 0)
            snprintf(text, static_cast<size_t>(size), "%u.%u.%u.%u:%u", ip[0], ip[1], ip[2], ip[3], address->port);
        else
            snprintf(text, static_cast<size_t>(size), "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
        return text;
    }
    char ip6[NET_ADDRESS_TEXT_SIZE];
    if (PlatSockIpToText(6, address->ip, ip6, sizeof(ip6)) != 0)
        return text;
    // The brackets keep the port apart from the address's own colons, and ParseIpv6 reads this
    // form back.
    if (address->port != 0)
        snprintf(text, static_cast<size_t>(size), "[%s]:%u", ip6, address->port);
    else
        snprintf(text, static_cast<size_t>(size), "%s", ip6);
    return text;
}

// Wire form (all 19 bytes written):
//   offset  IPv4                       IPv6
//   0       type 0                     type 1
//   1..4    address, network order     address bytes 0..3
//   5..6    port, big-endian           address bytes 4..5
//   7..16   zero                       address bytes 6..15
//   17..18  zero                       port, big-endian
// 19 zero bytes stand for the in-program server.
int SockPackAddress(uint8_t* outPacked, const NetAddress* address)
{
    if (!outPacked || !address) {
        SockSetError(SOCK_ERR_NULL);
        return 0;
    }
    // Checked before the memset, so that a refused address leaves the output unwritten.
    if (!IsIpFamily(address))
        return 0;
    // Clears the bytes the IPv4 form does not use, so equal addresses give equal packed bytes.
    // Flow info and scope id are not carried.
    memset(outPacked, 0, NET_PACKED_ADDRESS_SIZE);
    if (address->family == NET_FAMILY_IPV4) {
        outPacked[0] = 0;
        memcpy(outPacked + 1, address->ip, 4);
        // High byte first: port 54300 is 0xD41C, sent as 212 then 28.
        outPacked[5] = static_cast<uint8_t>(address->port >> 8);
        outPacked[6] = static_cast<uint8_t>(address->port);
    } else {
        outPacked[0] = 1;
        memcpy(outPacked + 1, address->ip, 16);
        outPacked[17] = static_cast<uint8_t>(address->port >> 8);
        outPacked[18] = static_cast<uint8_t>(address->port);
    }
    return 1;
}

int SockUnpackAddress(NetAddress* outAddress, const uint8_t* packed)
{
    if (!outAddress || !packed) {
        SockSetError(SOCK_ERR_NULL);
        return 0;
    }
    memset(outAddress, 0, sizeof(*outAddress));
    if (packed[0] == 0) {
        outAddress->family = NET_FAMILY_IPV4;
        memcpy(outAddress->ip, packed + 1, 4);
        outAddress->port = static_cast<uint16_t>(packed[5] << 8 | packed[6]);
    } else if (packed[0] == 1) {
        outAddress->family = NET_FAMILY_IPV6;
        memcpy(outAddress->ip, packed + 1, 16);
        outAddress->port = static_cast<uint16_t>(packed[17] << 8 | packed[18]);
    } else {
        return 0;
    }
    outAddress->valid = 1;
    return 1;
}

// Packs rather than compares, and its result is the reverse of this layer's rule: 0 is success. On
// failure outPacked stays unwritten.
int NetAddressEquals(uint8_t* outPacked, const char* text)
{
    NetAddress address;
    if (!outPacked || !SockParseAddress(text, &address))
        return 1;
    return SockPackAddress(outPacked, &address) ? 0 : 1;
}
