// Tile arithmetic, raw deflate and inflate, and the chunk format shared by
// the server's and the client's world data.
#include "engine/net/net_world.h"

#include <zlib.h>

#include <cstring>

#include "engine/core/bin_buffer.h"

namespace {

// One deflate stream per level and one inflate stream, reset per tile: a
// stream's set-up allocates far more than a tile, and uploads run every
// step.
struct Streams {
    z_stream deflate[2]; // level 9 (client), default level (server)
    // Set only after a successful set-up, so a failed one is tried again on the next call.
    int deflateReady[2];
    z_stream inflate;
    int inflateReady;
};
// Static storage starts zeroed, so neither ready flag is set before first use. Every call shares
// these streams: one compression or inflation must end before the next begins.
Streams sZ;

// Any level other than 9 gets the second stream at zlib's default. The stream comes back with a
// clean state, even after a call that failed halfway; the caller sets input and output.
z_stream* DeflateStream(int level)
{
    const int i = level == 9 ? 0 : 1;
    z_stream* z = &sZ.deflate[i];
    if (!sZ.deflateReady[i]) {
        memset(z, 0, sizeof(*z));
        // Negative window bits leave out zlib's header and checksum, so the inflate side has to be
        // set up with -15 as well.
        if (deflateInit2(z, level == 9 ? 9 : Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return nullptr;
        sZ.deflateReady[i] = 1;
    } else if (deflateReset(z) != Z_OK) {
        return nullptr;
    }
    return z;
}

} // namespace

int NetWorldSetGeometry(WorldDataLayer* layer, int width, int height, int cellBytes, int tileWidth, int tileHeight)
{
    if (width <= 0 || height <= 0 || cellBytes <= 0 || tileWidth < 0 || tileHeight < 0)
        return 1;
    // A tile side of 0, or one larger than the grid, becomes the whole side, which also keeps the
    // divisors below at 1 or more.
    const int tw = tileWidth == 0 || tileWidth > width ? width : tileWidth;
    const int th = tileHeight == 0 || tileHeight > height ? height : tileHeight;
    // Compared by division: three large sizes overflow a 64-bit product.
    if (static_cast<int64_t>(width) * height > NET_WORLD_GRID_MAX / cellBytes)
        return 1;
    // The division above rounds down, so a grid that passed it cannot overflow here, and a tile is
    // never larger than its grid.
    const int64_t grid = static_cast<int64_t>(width) * height * cellBytes;
    const int64_t tile = static_cast<int64_t>(tw) * th * cellBytes;
    if (grid > NET_WORLD_GRID_MAX || tile > NET_WORLD_TILE_MAX)
        return 1;
    layer->width = width;
    layer->height = height;
    layer->cellBytes = cellBytes;
    layer->tileWidth = tw;
    layer->tileHeight = th;
    // Rounded up, so a partial tile covers the remainder: width 100 with tile width 32 gives 131 /
    // 32 = 4 columns, the last 4 cells wide.
    layer->across = (width + tw - 1) / tw;
    layer->down = (height + th - 1) / th;
    layer->tileCount = layer->across * layer->down;
    layer->tileBytes = static_cast<int32_t>(tile);
    layer->limit = static_cast<int32_t>(compressBound(static_cast<uLong>(tile)));
    return 0;
}

NetWorldRect NetWorldTileRect(const WorldDataLayer* layer, int tile)
{
    // Tiles count along a row first; the index must lie in 0..tileCount-1, which is not checked
    // here. With a 100 x 50 grid of 2-byte cells and 32 x 32 tiles, tile 7 is column 3, row 1: x
    // 96, y 32, cut to 4 x 18 cells, offset (32 * 100 + 96) * 2 = 6592.
    const int column = tile % layer->across;
    const int row = tile / layer->across;
    const int x = column * layer->tileWidth;
    const int y = row * layer->tileHeight;
    const int w = layer->width - x < layer->tileWidth ? layer->width - x : layer->tileWidth;
    const int h = layer->height - y < layer->tileHeight ? layer->height - y : layer->tileHeight;
    NetWorldRect r;
    r.offset = (static_cast<int64_t>(y) * layer->width + x) * layer->cellBytes;
    r.lineBytes = w * layer->cellBytes;
    r.lines = h;
    return r;
}

int NetWorldTileSize(const WorldDataLayer* layer, int tile)
{
    const NetWorldRect r = NetWorldTileRect(layer, tile);
    return r.lineBytes * r.lines;
}

int NetWorldGroup(const WorldDataLayer* layer, int step, int slices, int* outFirst, int* outEnd)
{
    *outFirst = *outEnd = 0;
    if (layer->tileCount <= 0 || slices <= 0)
        return 1;
    const int per = (layer->tileCount + slices - 1) / slices;
    // Rounding up can leave fewer groups than slices: 10 tiles in 6 slices make 5 groups of 2, so
    // the sixth step has nothing to inspect.
    const int groups = (layer->tileCount + per - 1) / per;
    // The unsigned remainder keeps k from going negative when step is.
    const int k = static_cast<int>(static_cast<uint32_t>(step) % static_cast<uint32_t>(slices));
    if (k >= groups)
        return 1;
    *outFirst = k * per;
    *outEnd = *outFirst + per < layer->tileCount ? *outFirst + per : layer->tileCount;
    return 0;
}

int NetWorldDeflate(int level, const uint8_t* src, int lineBytes, int lines, int64_t stride, uint8_t* out, int capacity)
{
    z_stream* z = DeflateStream(level);
    if (!z)
        return -1;
    z->next_out = out;
    z->avail_out = static_cast<uInt>(capacity);
    for (int i = 0; i < lines; ++i) {
        z->next_in = const_cast<Bytef*>(src + i * stride);
        z->avail_in = static_cast<uInt>(lineBytes);
        // Input left over means the output ran out of room.
        if (deflate(z, Z_NO_FLUSH) != Z_OK || z->avail_in != 0)
            return -1;
    }
    z->next_in = nullptr;
    z->avail_in = 0;
    // Finishing gets a single call, so anything but the stream's end means the remaining output
    // did not fit.
    if (deflate(z, Z_FINISH) != Z_STREAM_END)
        return -1;
    return capacity - static_cast<int>(z->avail_out);
}

int NetWorldInflate(const uint8_t* src, int n, uint8_t* out, int capacity)
{
    z_stream* z = &sZ.inflate;
    if (!sZ.inflateReady) {
        memset(z, 0, sizeof(*z));
        if (inflateInit2(z, -15) != Z_OK)
            return -1;
        sZ.inflateReady = 1;
    } else if (inflateReset(z) != Z_OK) {
        return -1;
    }
    z->next_in = const_cast<Bytef*>(src);
    z->avail_in = static_cast<uInt>(n);
    z->next_out = out;
    z->avail_out = static_cast<uInt>(capacity);
    // A truncated, corrupt or oversized stream fails here, possibly with part of out already
    // written.
    if (inflate(z, Z_SYNC_FLUSH) != Z_STREAM_END)
        return -1;
    return capacity - static_cast<int>(z->avail_out);
}

int NetWorldChunks(int id, int row, int tile, const uint8_t* bytes, int n, void (*send)(void*, const void*, int),
                   void* context)
{
    uint8_t msg[NET_WORLD_CHUNK_HEADER + NET_WORLD_CHUNK + 1];
    int chunks = 0;
    // 3000 bytes go out as pieces of 1363, 1363 and 274 at positions 0, 1363 and 2726; n of 0
    // sends nothing.
    for (int at = 0; at < n; at += NET_WORLD_CHUNK) {
        const int piece = n - at < NET_WORLD_CHUNK ? n - at : NET_WORLD_CHUNK;
        BinBuffer w;
        BufWriterInit(&w, msg, sizeof(msg));
        BufWriteS32(&w, id);
        BufWriteS32(&w, row);
        BufWriteS32(&w, tile);
        BufWriteS32(&w, at);
        BufWriteS32(&w, piece);
        BufWriteBytes(&w, bytes + at, piece);
        BufWriteU8(&w, at + piece == n ? 1 : 0);
        // The next piece overwrites msg, so send must be done with the bytes when it returns.
        send(context, msg, w.length);
        ++chunks;
    }
    return chunks;
}

int NetWorldReadPiece(BinBuffer* r, const WorldDataLayer* layer, NetWorldPiece* out)
{
    memset(out, 0, sizeof(*out));
    const int tile = BufReadS32(r);
    const int position = BufReadS32(r);
    const int length = BufReadS32(r);
    // The 1 subtracted reserves the byte of the last flag behind the piece.
    if (r->pos > r->length || length < 1 || length > NET_WORLD_CHUNK || length > r->length - r->pos - 1)
        return 1;
    const uint8_t* bytes = r->data + r->pos;
    r->pos += length;
    const int last = BufReadU8(r);
    // Subtracting length from the limit avoids the overflow that position + length could give.
    if (last < 0 || tile < 0 || tile >= layer->tileCount || position < 0 || position > layer->limit - length)
        return 1;
    out->tile = tile;
    out->position = position;
    out->length = length;
    // Points into the reader's buffer, so the piece is usable only while that buffer lives.
    out->bytes = bytes;
    out->last = last != 0;
    return 0;
}

void NetWorldAddTile(const WorldDataLayer* layer, uint8_t* grid, int tile, const uint8_t* src)
{
    const NetWorldRect rect = NetWorldTileRect(layer, tile);
    const int64_t stride = static_cast<int64_t>(layer->width) * layer->cellBytes;
    for (int y = 0; y < rect.lines; ++y) {
        uint8_t* line = grid + rect.offset + y * stride;
        // src runs on without gaps while the grid line jumps by the full width; the cast wraps, so
        // 250 + 10 stores 4.
        for (int i = 0; i < rect.lineBytes; ++i)
            line[i] = static_cast<uint8_t>(line[i] + *src++);
    }
}
