// Small .pkz archives made in the test: stored and raw-deflated members, with
// the offsets of every record so a test can damage one field.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zipfix {

// Builds a whole zip archive in memory from a list of Member values. Make writes a local header
// and data for each member, then the central directory pointing back at those headers, then the
// end record, noting each record's offset as it goes. The Append helpers grow the string and lean
// on the Put helpers, which overwrite in place; a test can use Put16 or Put32 at a noted offset to
// spoil one field, then save the result with WriteFile.
struct Member {
    std::string name;
    std::string data;
    // Only 8 makes Make compress; another number goes into both headers as given while the data is
    // stored unchanged.
    int method = 8;            // 0 stored, 8 raw deflate
    uint16_t dosDate = 0x4A21; // 2017-01-01
    // Hour in the top five bits (13), minute in the next six (33), seconds halved in the low five
    // (15, read as 30).
    uint16_t dosTime = 0x6C2F; // 13:33:30
    bool descriptor = false;   // sizes and CRC in a trailing data descriptor only
    // Data deflated beforehand (data stays empty): a member too large to
    // hold in the test, given by its deflated bytes, size and CRC.
    bool prepacked = false;
    // Make reads these three only when prepacked is set; otherwise it works them out from data.
    uint32_t rawSize = 0;
    uint32_t rawCrc = 0;
    std::string packed = "";
};

// size zero bytes, raw-deflated a block at a time, and their CRC.
inline Member ZeroMember(const std::string& name, uint32_t size)
{
    Member m{name, ""};
    m.prepacked = true;
    m.rawSize = size;
    const std::string zeros(1 << 20, '\0');
    z_stream z{};
    // Negative window bits leave out the zlib header and trailer, as a zip member requires.
    deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    char out[1 << 16];
    uLong crc = crc32(0L, Z_NULL, 0);
    // The exit test sits at the bottom so that size 0 still makes one pass with Z_FINISH and gets
    // a properly ended stream. A size of 2.5 MiB goes in as 1, 1 and 0.5 MiB, the last with
    // Z_FINISH.
    for (uint32_t left = size;;) {
        const uint32_t n = left < zeros.size() ? left : static_cast<uint32_t>(zeros.size());
        crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), n);
        left -= n;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = n;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int ret;
        // A full output buffer may mean deflate holds more, so it is called again until it leaves
        // room; by then the input block is used up.
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof(out);
            ret = deflate(&z, flush);
            m.packed.append(out, sizeof(out) - z.avail_out);
        } while (z.avail_out == 0);
        if (left == 0 || ret == Z_STREAM_END)
            break;
    }
    deflateEnd(&z);
    m.rawCrc = static_cast<uint32_t>(crc);
    return m;
}

// local[i] and central[i] belong to members[i]. The offsets hold only while edits keep the length
// of bytes.
struct Zip {
    std::string bytes;
    std::vector<size_t> local;   // offset of each local header
    std::vector<size_t> central; // offset of each central entry
    size_t end = 0;              // offset of the end record
};

// Low byte first: 0x4b50 is stored as 50 4b. Higher bits are dropped, and both bytes must already
// exist in the string.
inline void Put16(std::string& b, size_t at, uint32_t v)
{
    b[at] = static_cast<char>(v & 0xff);
    b[at + 1] = static_cast<char>(v >> 8 & 0xff);
}

inline void Put32(std::string& b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xffff);
    Put16(b, at + 2, v >> 16);
}

inline void Append16(std::string& b, uint32_t v)
{
    b.append(2, '\0');
    Put16(b, b.size() - 2, v);
}

inline void Append32(std::string& b, uint32_t v)
{
    b.append(4, '\0');
    Put32(b, b.size() - 4, v);
}

inline uint32_t Crc(const std::string& data)
{
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

inline std::string Deflate(const std::string& data, int level = 6)
{
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case, so one Z_FINISH call completes the stream; the string is
    // then cut to what was written.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline Zip Make(const std::vector<Member>& members)
{
    Zip zip;
    std::string& b = zip.bytes;
    std::vector<std::string> packed;
    for (const Member& m : members) {
        const std::string data = m.prepacked ? m.packed : m.method == 8 ? Deflate(m.data) : m.data;
        packed.push_back(data);
        const uint32_t crc = m.prepacked ? m.rawCrc : Crc(m.data);
        const uint32_t rawSize = m.prepacked ? m.rawSize : static_cast<uint32_t>(m.data.size());
        zip.local.push_back(b.size());
        Append32(b, 0x04034b50);
        Append16(b, 20);
        // Flag bit 3 tells readers that CRC and sizes follow the data, which is why those local
        // fields are zero below.
        Append16(b, m.descriptor ? 8 : 0);
        Append16(b, static_cast<uint32_t>(m.method));
        Append16(b, m.dosTime);
        Append16(b, m.dosDate);
        Append32(b, m.descriptor ? 0 : crc);
        Append32(b, m.descriptor ? 0 : static_cast<uint32_t>(data.size()));
        Append32(b, m.descriptor ? 0 : rawSize);
        Append16(b, static_cast<uint32_t>(m.name.size()));
        // No extra field: the data starts 30 bytes plus the name length after the local offset.
        Append16(b, 0);
        b += m.name;
        b += data;
        if (m.descriptor) {
            Append32(b, 0x08074b50);
            Append32(b, crc);
            Append32(b, static_cast<uint32_t>(data.size()));
            Append32(b, rawSize);
        }
    }
    const size_t dirStart = b.size();
    for (size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        zip.central.push_back(b.size());
        Append32(b, 0x02014b50);
        Append16(b, 20);
        Append16(b, 20);
        Append16(b, m.descriptor ? 8 : 0);
        Append16(b, static_cast<uint32_t>(m.method));
        Append16(b, m.dosTime);
        Append16(b, m.dosDate);
        // The central entry carries the real CRC and sizes even for a descriptor member.
        Append32(b, m.prepacked ? m.rawCrc : Crc(m.data));
        Append32(b, static_cast<uint32_t>(packed[i].size()));
        Append32(b, m.prepacked ? m.rawSize : static_cast<uint32_t>(m.data.size()));
        Append16(b, static_cast<uint32_t>(m.name.size()));
        Append16(b, 0);
        Append16(b, 0);
        Append16(b, 0);
        Append16(b, 0);
        Append32(b, 0);
        Append32(b, static_cast<uint32_t>(zip.local[i]));
        b += m.name;
    }
    // Measured before the end record is appended, so it covers the central entries alone.
    const size_t dirSize = b.size() - dirStart;
    zip.end = b.size();
    Append32(b, 0x06054b50);
    Append16(b, 0);
    Append16(b, 0);
    Append16(b, static_cast<uint32_t>(members.size()));
    Append16(b, static_cast<uint32_t>(members.size()));
    Append32(b, static_cast<uint32_t>(dirSize));
    Append32(b, static_cast<uint32_t>(dirStart));
    // With no archive comment the end record is exactly the last 22 bytes.
    Append16(b, 0);
    return zip;
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Bytes that deflate poorly, so a member of n bytes stays near n compressed.
inline std::string Noise(size_t n, uint32_t seed = 12345)
{
    std::string s(n, '\0');
    for (char& c : s) {
        // Unsigned wrap-around is intended, and the same seed repeats the same bytes. The output
        // comes from bits 16 to 23 because the low bits of such a generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return s;
}

} // namespace zipfix
