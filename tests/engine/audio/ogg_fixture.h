// Ogg files made in the test: Vorbis tones encoded with libvorbisenc, Theora
// frames with libtheoraenc, alone or muxed with the audio.
#pragma once

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

inline void AppendPage(std::string& out, const ogg_page& page)
{
    out.append(reinterpret_cast<const char*>(page.header), page.header_len);
    out.append(reinterpret_cast<const char*>(page.body), page.body_len);
}

// The encoder's state for one Vorbis stream; pages come out by Drain.
struct VorbisWriter {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    int channels;

    VorbisWriter(int channels_, int rate, int serial) : channels(channels_)
    {
        vorbis_info_init(&info);
        vorbis_encode_init_vbr(&info, channels, rate, 0.3f);
        vorbis_comment_init(&comment);
        vorbis_analysis_init(&dsp, &info);
        vorbis_block_init(&dsp, &block);
        ogg_stream_init(&stream, serial);
        vorbis_analysis_headerout(&dsp, &comment, &header[0], &header[1], &header[2]);
        ogg_stream_packetin(&stream, &header[0]);
    }
    ogg_packet header[3]; // the bytes stay the encoder's until it is cleared
    int headersOut = 0;
    ~VorbisWriter()
    {
        ogg_stream_clear(&stream);
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    // The header pages alone, flushed so that data starts on a page of its own.
    // The first header goes on a beginning page of its own.
    void FirstPage(std::string& out)
    {
        ogg_page page;
        if (ogg_stream_flush(&stream, &page) > 0)
            AppendPage(out, page);
    }
    void Headers(std::string& out)
    {
        FirstPage(out);
        for (; headersOut < 2; headersOut++)
            ogg_stream_packetin(&stream, &header[1 + headersOut]);
        ogg_page page;
        while (ogg_stream_flush(&stream, &page) > 0)
            AppendPage(out, page);
    }
    // frames of sample(frame, channel); frames 0 ends the stream.
    template <class Sample> void Write(int first, int frames, Sample sample)
    {
        if (frames > 0) {
            float** buf = vorbis_analysis_buffer(&dsp, frames);
            for (int f = 0; f < frames; f++)
                for (int c = 0; c < channels; c++)
                    buf[c][f] = sample(first + f, c);
        }
        vorbis_analysis_wrote(&dsp, frames);
    }
    void Drain(std::string& out)
    {
        ogg_packet packet;
        ogg_page page;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
                ogg_stream_packetin(&stream, &packet);
        }
        while (ogg_stream_pageout(&stream, &page) > 0)
            AppendPage(out, page);
        if (ogg_stream_eos(&stream) == 0)
            return;
        while (ogg_stream_flush(&stream, &page) > 0)
            AppendPage(out, page);
    }
};

// A sine tone of freq Hz (0.5 peak) in every channel, seconds long.
inline std::string VorbisTone(int channels, int rate, double seconds, double freq = 440.0, int serial = 1)
{
    VorbisWriter w(channels, rate, serial);
    std::string out;
    w.Headers(out);
    const int total = static_cast<int>(seconds * rate);
    auto tone = [&](int f, int) { return 0.5f * static_cast<float>(std::sin(2.0 * M_PI * freq * f / rate)); };
    for (int at = 0; at < total; at += 1024) {
        w.Write(at, std::min(1024, total - at), tone);
        w.Drain(out);
    }
    w.Write(total, 0, tone);
    w.Drain(out);
    return out;
}

// frames 16x16 Theora frames at 10 per second; with audio, a mono tone as
// long is muxed in after the video's headers.
inline std::string TheoraClip(int frames, bool withAudio)
{
    th_info info;
    th_info_init(&info);
    info.frame_width = info.pic_width = 16;
    info.frame_height = info.pic_height = 16;
    info.fps_numerator = 10;
    info.fps_denominator = 1;
    info.aspect_numerator = info.aspect_denominator = 1;
    info.pixel_fmt = TH_PF_420;
    info.target_bitrate = 0;
    info.quality = 32;
    th_enc_ctx* enc = th_encode_alloc(&info);
    th_info_clear(&info);
    th_comment comment;
    th_comment_init(&comment);
    ogg_stream_state video;
    ogg_stream_init(&video, 7);
    ogg_packet packet;
    ogg_page page;
    std::string out;
    // The first header of each stream goes on a beginning page of its own.
    th_encode_flushheader(enc, &comment, &packet);
    ogg_stream_packetin(&video, &packet);
    ogg_stream_flush(&video, &page);
    AppendPage(out, page);
    VorbisWriter* audio = withAudio ? new VorbisWriter(1, 8000, 9) : nullptr;
    if (audio)
        audio->FirstPage(out);
    while (th_encode_flushheader(enc, &comment, &packet) > 0)
        ogg_stream_packetin(&video, &packet);
    while (ogg_stream_flush(&video, &page) > 0)
        AppendPage(out, page);
    if (audio)
        audio->Headers(out);
    std::vector<unsigned char> plane(16 * 16, 128);
    th_ycbcr_buffer ycbcr;
    for (int p = 0; p < 3; p++) {
        ycbcr[p].width = ycbcr[p].height = p ? 8 : 16;
        ycbcr[p].stride = 16;
        ycbcr[p].data = plane.data();
    }
    auto tone = [](int f, int) { return 0.3f * static_cast<float>(std::sin(f * 0.2)); };
    for (int i = 0; i < frames; i++) {
        std::memset(plane.data(), 40 + 10 * i, plane.size());
        th_encode_ycbcr_in(enc, ycbcr);
        while (th_encode_packetout(enc, i == frames - 1, &packet) > 0)
            ogg_stream_packetin(&video, &packet);
        while (ogg_stream_flush(&video, &page) > 0)
            AppendPage(out, page);
        if (audio) {
            audio->Write(i * 800, 800, tone);
            if (i == frames - 1)
                audio->Write(frames * 800, 0, tone);
            audio->Drain(out);
        }
    }
    delete audio;
    ogg_stream_clear(&video);
    th_comment_clear(&comment);
    th_encode_free(enc);
    return out;
}
