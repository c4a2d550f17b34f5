/*
 * Wraps the system's datagram calls so that callers deal in descriptors, byte buffers and
 * PlatSockAddr records. Addresses going out are built by ToSockaddr and those coming back are read
 * by FromSockaddr, which keeps the byte order changes in these two. A descriptor comes from
 * PlatSockOpenUdp, serves the single and batched calls, and stays the caller's until it is given
 * to PlatSockClose. The one piece of state kept between calls is the send hook, which
 * PlatSockSendMany asks before it offers a chunk to the system.
 */
#include "engine/platform/plat_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Null at start, which leaves sending to the system alone. No lock guards it, so set it while no
// other thread is sending.
PlatSockSendHook sSendHook;

// Fills out for the address's family and returns the length the system calls want with it. Any
// family but 4 or 6 gives 0, which the send calls take as a bad address.
socklen_t ToSockaddr(const PlatSockAddr* a, sockaddr_storage* out)
{
    memset(out, 0, sizeof(*out));
    if (a->family == 4) {
        sockaddr_in* s = reinterpret_cast<sockaddr_in*>(out);
        s->sin_family = AF_INET;
        s->sin_port = htons(a->port);
        memcpy(&s->sin_addr, a->ip, 4);
        return sizeof(sockaddr_in);
    }
    if (a->family == 6) {
        sockaddr_in6* s = reinterpret_cast<sockaddr_in6*>(out);
        s->sin6_family = AF_INET6;
        s->sin6_port = htons(a->port);
        s->sin6_flowinfo = htonl(a->flowInfo);
        memcpy(&s->sin6_addr, a->ip, 16);
        // Unlike the port and flow info, the scope is an interface number of this machine and
        // stays in host order.
        s->sin6_scope_id = a->scopeId;
        return sizeof(sockaddr_in6);
    }
    return 0;
}

// The way back from ToSockaddr. The record is cleared first, so a family other than IPv4 or IPv6
// returns 1 and leaves family 0; only the fields that the family has are filled.
int FromSockaddr(const sockaddr* sa, PlatSockAddr* out)
{
    memset(out, 0, sizeof(*out));
    if (sa->sa_family == AF_INET) {
        const sockaddr_in* s = reinterpret_cast<const sockaddr_in*>(sa);
        out->family = 4;
        out->port = ntohs(s->sin_port);
        memcpy(out->ip, &s->sin_addr, 4);
        return 0;
    }
    if (sa->sa_family == AF_INET6) {
        const sockaddr_in6* s = reinterpret_cast<const sockaddr_in6*>(sa);
        out->family = 6;
        out->port = ntohs(s->sin6_port);
        out->flowInfo = ntohl(s->sin6_flowinfo);
        memcpy(out->ip, &s->sin6_addr, 16);
        out->scopeId = s->sin6_scope_id;
        return 0;
    }
    return 1;
}

} // namespace

// Both results are preset, so every failure leaves -1 and port 0 behind. outFd is required, since
// the descriptor would otherwise be lost; outPort may be null.
int PlatSockOpenUdp(int family, uint16_t port, int* outFd, uint16_t* outPort)
{
    if (outFd)
        *outFd = -1;
    if (outPort)
        *outPort = 0;
    if (!outFd || (family != 4 && family != 6))
        return 1;
    // Setting the flags in the call itself means the socket never blocks and is not inherited by a
    // program started in between.
    int fd = socket(family == 6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0)
        return 1;
    int on = 1;
    if (family == 6) {
        // Dual stack: IPv4 peers arrive as IPv4-mapped addresses. Systems that
        // refuse it still serve IPv6, so the result does not matter.
        int off = 0;
        // This has to come before bind, as Linux refuses to change the option on a bound socket.
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off));
    }
    // The address bytes stay zero, which is the any address in both families.
    PlatSockAddr any = {};
    any.family = family;
    any.port = port;
    sockaddr_storage sa;
    socklen_t saLen = ToSockaddr(&any, &sa);
    // An IPv4 socket that may not broadcast counts as a failed open, so the descriptor is closed
    // in either case.
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), saLen) != 0 ||
        (family == 4 && setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0)) {
        close(fd);
        return 1;
    }
    // With port 0 the number is known only after bind, so it is read back from the socket; if that
    // fails, the port asked for is reported.
    if (outPort) {
        sockaddr_storage bound;
        socklen_t boundLen = sizeof(bound);
        PlatSockAddr a;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLen) == 0 &&
            FromSockaddr(reinterpret_cast<sockaddr*>(&bound), &a) == 0)
            *outPort = a.port;
        else
            *outPort = port;
    }
    *outFd = fd;
    return 0;
}

// The results of setsockopt are not looked at; the size read back decides. With a limit of 200000,
// asking for 1000000 reads back 400000 and leads to the forced try, while asking for 300000 reads
// back 400000 too and is left at that.
int PlatSockSetReceiveBuffer(int fd, int bytes)
{
    if (fd < 0 || bytes <= 0)
        return -1;
    auto granted = [fd]() {
        int size = 0;
        socklen_t len = sizeof(size);
        return getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &len) == 0 ? size : -1;
    };
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
    // Linux grants twice what is asked; short of that the limit clamped it.
    // Past the limit only for a privileged process: failing is expected.
    if (granted() < bytes)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof(bytes));
    return granted();
}

// Accepts the -1 that a failed PlatSockOpenUdp leaves in outFd, so callers need not test for it.
void PlatSockClose(int fd)
{
    if (fd >= 0)
        close(fd);
}

// A length of 0 is allowed and sends an empty datagram. As the socket does not block, a full send
// buffer also comes back as -1, with the reason in errno.
int PlatSockSendTo(int fd, const void* data, int length, const PlatSockAddr* to)
{
    if (fd < 0 || !data || length < 0 || !to)
        return -1;
    sockaddr_storage sa;
    socklen_t saLen = ToSockaddr(to, &sa);
    if (saLen == 0)
        return -1;
    ssize_t n;
    do {
        // A signal that interrupts the call before anything is sent only leads to another try.
        n = sendto(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), saLen);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : static_cast<int>(n);
}

int PlatSockRecvFrom(int fd, void* buffer, int capacity, PlatSockAddr* from)
{
    if (fd < 0 || !buffer || capacity < 0 || !from)
        return -1;
    sockaddr_storage sa;
    ssize_t n;
    do {
        // The call overwrites saLen with the length it used, so each try must start again from the
        // full size.
        socklen_t saLen = sizeof(sa);
        memset(&sa, 0, sizeof(sa));
        // MSG_TRUNC makes the call report the datagram's real length, so that
        // the caller can tell a cut datagram from a whole one.
        n = recvfrom(fd, buffer, static_cast<size_t>(capacity), MSG_TRUNC, reinterpret_cast<sockaddr*>(&sa), &saLen);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return -1;
    // The data counts even when the sender's address cannot be read: the length is still returned,
    // with an all-zero sender.
    if (FromSockaddr(reinterpret_cast<sockaddr*>(&sa), from) != 0)
        memset(from, 0, sizeof(*from));
    return n > 0x7fffffff ? 0x7fffffff : static_cast<int>(n);
}

// Works in chunks of up to 64: a count of 100 is offered as 64, then 36. An error after some
// datagrams went out is not reported at once; the count so far is returned, and the caller's next
// call meets the error at its first datagram. So errno has a meaning only with -1.
int PlatSockSendMany(int fd, PlatSockDatagram* datagrams, int count)
{
    if (fd < 0 || !datagrams || count <= 0) {
        errno = EINVAL;
        return -1;
    }
    // The system takes at most this many per call; a larger batch goes on in
    // the next call.
    constexpr int kChunk = 64;
    // The message headers hold pointers into iov and to, so all three arrays must outlive the
    // sendmmsg call. Only the first offer entries are filled in each pass.
    mmsghdr msgs[kChunk];
    iovec iov[kChunk];
    sockaddr_storage to[kChunk];
    int done = 0;
    while (done < count) {
        int offer = count - done < kChunk ? count - done : kChunk;
        for (int i = 0; i < offer; ++i) {
            const PlatSockDatagram* d = &datagrams[done + i];
            socklen_t toLen = ToSockaddr(&d->addr, &to[i]);
            if (toLen == 0 || !d->data || d->length < 0) {
                // Stop the batch before it: the caller sees it fail alone.
                if (i == 0) {
                    errno = EINVAL;
                    return done > 0 ? done : -1;
                }
                // With a bad datagram at index 5, five are offered; once they are out, the next
                // pass finds the bad one at i = 0 and returns 5.
                offer = i;
                break;
            }
            iov[i].iov_base = d->data;
            iov[i].iov_len = static_cast<size_t>(d->length);
            memset(&msgs[i], 0, sizeof(msgs[i]));
            msgs[i].msg_hdr.msg_name = &to[i];
            msgs[i].msg_hdr.msg_namelen = toLen;
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
        }
        // Asked once for each chunk, after a bad datagram may have shortened it. A negative answer
        // once an earlier chunk went out yields the count so far, not -1.
        const int allowed = sSendHook ? sSendHook(fd, offer) : 0;
        if (allowed < 0) {
            errno = -allowed;
            return done > 0 ? done : -1;
        }
        // Kept apart because offer is lowered next: n would then equal offer and the batch would
        // not look short.
        const bool cut = allowed > 0 && allowed < offer;
        if (cut)
            offer = allowed;
        int n;
        do {
            n = sendmmsg(fd, msgs, static_cast<unsigned>(offer), MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            return done > 0 ? done : -1;
        // A datagram goes whole or not at all; one cut short counts as failed
        // and ends the run, as an error would.
        for (int i = 0; i < n; ++i) {
            if (msgs[i].msg_len != iov[i].iov_len) {
                errno = EMSGSIZE;
                // Those before the cut one went out whole and still count.
                done += i;
                return done > 0 ? done : -1;
            }
        }
        done += n;
        // Short: the next one met an error the call does not report. Sent
        // again alone, it fails (or goes) on its own.
        if (n < offer || cut)
            return done;
    }
    return done;
}

// Takes 64 at most, whatever count says, so a caller with more room calls again. The first n
// records get a length and sender; the length and sender of the others stay as they were.
int PlatSockRecvMany(int fd, PlatSockDatagram* datagrams, int count)
{
    if (fd < 0 || !datagrams || count <= 0)
        return -1;
    constexpr int kChunk = 64;
    if (count > kChunk)
        count = kChunk;
    mmsghdr msgs[kChunk];
    iovec iov[kChunk];
    sockaddr_storage from[kChunk];
    for (int i = 0; i < count; ++i) {
        PlatSockDatagram* d = &datagrams[i];
        // One unusable record refuses the whole call before the system is asked, so no waiting
        // datagram is taken and lost.
        if (!d->data || d->capacity < 0)
            return -1;
        iov[i].iov_base = d->data;
        iov[i].iov_len = static_cast<size_t>(d->capacity);
        memset(&msgs[i], 0, sizeof(msgs[i]));
        memset(&from[i], 0, sizeof(from[i]));
        msgs[i].msg_hdr.msg_name = &from[i];
        msgs[i].msg_hdr.msg_namelen = sizeof(from[i]);
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
    }
    int n;
    do {
        // MSG_TRUNC: each length is the datagram's real one, so that the
        // caller can tell a cut datagram from a whole one.
        n = recvmmsg(fd, msgs, static_cast<unsigned>(count), MSG_TRUNC | MSG_DONTWAIT, nullptr);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return -1;
    for (int i = 0; i < n; ++i) {
        PlatSockDatagram* d = &datagrams[i];
        // The system's length is unsigned; it is held to the largest value the signed field can
        // carry.
        d->length = msgs[i].msg_len > 0x7fffffffu ? 0x7fffffff : static_cast<int32_t>(msgs[i].msg_len);
        if (FromSockaddr(reinterpret_cast<sockaddr*>(&from[i]), &d->addr) != 0)
            memset(&d->addr, 0, sizeof(d->addr));
    }
    return n;
}

void PlatSockSetSendHook(PlatSockSendHook hook)
{
    sSendHook = hook;
}

int PlatSockTextToIp(int family, const char* text, uint8_t* outIp)
{
    if (!text || !outIp || (family != 4 && family != 6))
        return 1;
    uint8_t buf[16];
    if (inet_pton(family == 6 ? AF_INET6 : AF_INET, text, buf) != 1)
        return 1;
    memcpy(outIp, buf, family == 6 ? 16 : 4);
    return 0;
}

// out is emptied before the other checks, so every failure after that leaves an empty text.
int PlatSockIpToText(int family, const uint8_t* ip, char* out, int size)
{
    if (!out || size <= 0)
        return 1;
    out[0] = 0;
    if (!ip || (family != 4 && family != 6))
        return 1;
    char buf[INET6_ADDRSTRLEN];
    if (!inet_ntop(family == 6 ? AF_INET6 : AF_INET, ip, buf, sizeof(buf)))
        return 1;
    if (static_cast<int>(strlen(buf)) >= size)
        return 1;
    memcpy(out, buf, strlen(buf) + 1);
    return 0;
}

// Waits for the system resolver, which may take as long as a network lookup does. Without hints
// the list can hold an address several times, once per socket type; this does no harm, as the
// first usable entry ends the search.
int PlatSockResolve(const char* host, PlatSockAddr* out)
{
    if (out)
        memset(out, 0, sizeof(*out));
    if (!host || !out || !host[0])
        return 1;
    addrinfo* list = nullptr;
    if (getaddrinfo(host, nullptr, nullptr, &list) != 0 || !list)
        return 1;
    int result = 1;
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        if (ai->ai_addr && FromSockaddr(ai->ai_addr, out) == 0) {
            out->port = 0;
            result = 0;
            break;
        }
    }
    freeaddrinfo(list);
    return result;
}

int PlatSockLocalAddresses(PlatSockAddr* out, int max)
{
    if (!out || max <= 0)
        return 0;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return 0;
    int count = 0;
    // Two passes so that IPv4 comes first: it is what peers on a LAN reach.
    for (int pass = 0; pass < 2; ++pass) {
        for (ifaddrs* ifa = list; ifa && count < max; ifa = ifa->ifa_next) {
            // An interface may come without an address, so the pointer is tested before its family
            // is read.
            if (!ifa->ifa_addr || !(ifa->ifa_flags & IFF_UP) || (ifa->ifa_flags & IFF_LOOPBACK))
                continue;
            int family = ifa->ifa_addr->sa_family;
            // Entries of other families, such as link-layer ones, fall out in both passes. Both
            // share count, so with a small max the IPv4 addresses may leave no room for IPv6.
            if ((pass == 0 && family != AF_INET) || (pass == 1 && family != AF_INET6))
                continue;
            PlatSockAddr a;
            if (FromSockaddr(ifa->ifa_addr, &a) != 0)
                continue;
            if (a.family == 6) {
                static const uint8_t kZero[16] = {};
                // Tests the ten leading bits of fe80::/10, so a second byte from 0x80 to 0xbf
                // matches.
                bool linkLocal = a.ip[0] == 0xfe && (a.ip[1] & 0xc0) == 0x80;
                // The address ::1, and below it the ::ffff: form that carries an IPv4 address.
                bool loopback = memcmp(a.ip, kZero, 15) == 0 && a.ip[15] == 1;
                bool mapped = memcmp(a.ip, kZero, 10) == 0 && a.ip[10] == 0xff && a.ip[11] == 0xff;
                // Link-local addresses need the interface to be reached.
                if (linkLocal || loopback || mapped)
                    continue;
                a.scopeId = 0;
            }
            a.port = 0;
            out[count++] = a;
        }
    }
    freeifaddrs(list);
    return count;
}
