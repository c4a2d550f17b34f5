// JPEG files through libjpeg: a data source over the virtual file system, a
// decoder into B, G, R, A texels and the screenshot writer. The library's
// fatal errors come back here through longjmp and become a status of 1; its
// warnings (a truncated file) only go to the log stream.
#include "engine/render/img_file.h"

#include "engine/core/vfs.h"
#include "engine/platform/plat_file.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h: the message codes and macros of fatal errors and warnings.
#include <jerror.h>

namespace {

constexpr int kSourceBuffer = 4096;

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

struct VfsSource {
    jpeg_source_mgr pub;
    int file;
    JOCTET* buffer;
    int startOfFile;
};

void ErrorExit(j_common_ptr info)
{
    ErrorManager* e = reinterpret_cast<ErrorManager*>(info->err);
    longjmp(e->jump, 1);
}

void NoOp(j_decompress_ptr) {}

void SrcInit(j_decompress_ptr info)
{
    reinterpret_cast<VfsSource*>(info->src)->startOfFile = 1;
}

boolean SrcFill(j_decompress_ptr info)
{
    VfsSource* s = reinterpret_cast<VfsSource*>(info->src);
    int n = VfsRead(s->file, kSourceBuffer, s->buffer);
    if (n <= 0) {
        if (s->startOfFile)
            ERREXIT(info, JERR_INPUT_EMPTY);
        WARNMS(info, JWRN_JPEG_EOF);
        // A fake end of image lets the library fill the rest of the picture.
        s->buffer[0] = 0xFF;
        s->buffer[1] = JPEG_EOI;
        n = 2;
    }
    s->pub.next_input_byte = s->buffer;
    s->pub.bytes_in_buffer = static_cast<size_t>(n);
    s->startOfFile = 0;
    return TRUE;
}

void SrcSkip(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    VfsSource* s = reinterpret_cast<VfsSource*>(info->src);
    while (count > static_cast<long>(s->pub.bytes_in_buffer)) {
        count -= static_cast<long>(s->pub.bytes_in_buffer);
        SrcFill(info);
    }
    s->pub.next_input_byte += count;
    s->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void SetErrors(jpeg_common_struct* info, ErrorManager* e)
{
    info->err = jpeg_std_error(&e->pub);
    e->pub.error_exit = ErrorExit;
}

} // namespace

static void ImgJpegSetSource(j_decompress_ptr info, int file)
{
    if (!info->src) {
        info->src = static_cast<jpeg_source_mgr*>(
            (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(VfsSource)));
        VfsSource* s = reinterpret_cast<VfsSource*>(info->src);
        s->buffer = static_cast<JOCTET*>(
            (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, kSourceBuffer));
    }
    VfsSource* s = reinterpret_cast<VfsSource*>(info->src);
    s->pub.init_source = SrcInit;
    s->pub.fill_input_buffer = SrcFill;
    s->pub.skip_input_data = SrcSkip;
    s->pub.resync_to_restart = jpeg_resync_to_restart;
    s->pub.term_source = NoOp;
    s->pub.bytes_in_buffer = 0;
    s->pub.next_input_byte = nullptr;
    s->file = file;
}

// Grey and colour pictures come out as R, G, B; CMYK and the like are refused.
static bool TakeColourSpace(j_decompress_ptr info)
{
    const J_COLOR_SPACE c = info->jpeg_color_space;
    if (c != JCS_GRAYSCALE && c != JCS_YCbCr && c != JCS_RGB)
        return false;
    info->out_color_space = JCS_RGB;
    return true;
}

// A decompressor reading the file from its start, past its header; a fatal
// error or a colour space we do not take jumps to the caller's handler.
static void BeginRead(jpeg_decompress_struct* info, ErrorManager* errors, int file)
{
    jpeg_create_decompress(info);
    VfsSeek(file, 0, 0);
    ImgJpegSetSource(info, file);
    jpeg_read_header(info, TRUE);
    if (!TakeColourSpace(info))
        longjmp(errors->jump, 1);
}

int ImgReadJpegHeader(Image* image)
{
    jpeg_decompress_struct info{};
    ErrorManager errors;
    SetErrors(reinterpret_cast<jpeg_common_struct*>(&info), &errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        VfsSeek(image->file, 0, 0);
        return 1;
    }
    BeginRead(&info, &errors, image->file);
    jpeg_calc_output_dimensions(&info);
    const int width = static_cast<int>(info.output_width), height = static_cast<int>(info.output_height);
    jpeg_destroy_decompress(&info);
    VfsSeek(image->file, 0, 0);
    if (width <= 0 || height <= 0 || width > IMG_MAX_SIDE || height > IMG_MAX_SIDE)
        return 1;
    image->width = width;
    image->height = height;
    return 0;
}

int ImgDecodeJpeg(Image* image, uint32_t* destination, int rowLength, int flags)
{
    jpeg_decompress_struct info{};
    ErrorManager errors;
    std::vector<uint8_t> row;
    SetErrors(reinterpret_cast<jpeg_common_struct*>(&info), &errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return 1;
    }
    BeginRead(&info, &errors, image->file);
    jpeg_start_decompress(&info);
    // The header pass gave the size the texels were made for.
    if (static_cast<int>(info.output_width) != image->width || static_cast<int>(info.output_height) != image->height ||
        info.output_components != 3)
        longjmp(errors.jump, 1);
    row.resize(static_cast<size_t>(image->width) * 3);
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            longjmp(errors.jump, 1);
        const int outRow = (flags & IMG_FLAG_BOTTOM_UP) ? image->height - 1 - y : y;
        uint32_t* out = destination + static_cast<size_t>(outRow) * rowLength;
        for (int x = 0; x < image->width; x++) {
            const uint8_t* t = &row[static_cast<size_t>(x) * 3];
            out[x] = static_cast<uint32_t>(t[2]) | static_cast<uint32_t>(t[1]) << 8 |
                     static_cast<uint32_t>(t[0]) << 16 | 0xFF000000u;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return 0;
}

namespace {
struct JpegJob {
    FILE* file;
    int quality;
    const uint8_t* pixels;
    int width, height, channelOrder, flags;
};

// Everything the library may jump out of; 0, or 1 after a fatal error.
int CompressJob(const JpegJob* job)
{
    jpeg_compress_struct info{};
    ErrorManager errors;
    std::vector<uint8_t> row(static_cast<size_t>(job->width) * 3);
    SetErrors(reinterpret_cast<jpeg_common_struct*>(&info), &errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return 1;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, job->file);
    info.image_width = static_cast<JDIMENSION>(job->width);
    info.image_height = static_cast<JDIMENSION>(job->height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, job->quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        uint8_t t[4];
        for (int x = 0; x < job->width; x++) {
            ImgWriterTexel(job->pixels, job->width, job->height, x, y, job->channelOrder, job->flags, t);
            row[x * 3] = t[2], row[x * 3 + 1] = t[1], row[x * 3 + 2] = t[0];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return 0;
}
} // namespace

int ImgWriteJpeg(const char* path, int quality, const uint8_t* pixels, int width, int height, int channelOrder,
                 int flags)
{
    if (width <= 0 || height <= 0 || width > 65500 || height > 65500)
        return 1;
    FILE* f = PlatFileOpen(path, "wb");
    if (!f)
        return 1;
    const JpegJob job{f, quality < 1 || quality > 100 ? 100 : quality, pixels, width, height, channelOrder, flags};
    const bool failed = CompressJob(&job) != 0 || std::ferror(f) != 0;
    return (std::fclose(f) != 0 || failed) ? 1 : 0;
}
