/*
 * Encodes a short test movie in memory from a recipe and returns its bytes. EncodeMovie sets up
 * the video and sound encoders the recipe asks for, feeds them one frame's picture and one frame's
 * worth of samples in turn, and drains their packets into a logical Ogg stream each. WritePages
 * moves finished pages from either stream to the shared output, so the order of its calls is the
 * order of pages in the file.
 */
#pragma once
// Ogg movies made from computed pictures through libtheoraenc and computed tones through
// libvorbisenc, in one Ogg stream (the header pages first, then the data pages frame by frame): the
// tests' movies and the sample game's. Header-only: its users link theoraenc, vorbisenc and ogg.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

namespace oggmovie
{
// Stays within 16 to 235, the usual luma range: x 10, y 4, frame 2 gives 16 + 140 % 220 = 156. The
// chroma functions stay within 64 to 191.
inline uint8_t PictureY(int x, int y, int frame)
{
    return (uint8_t)(16 + (x * 7 + y * 3 + frame * 29) % 220);
}
inline uint8_t PictureU(int x, int y, int frame)
{
    return (uint8_t)(64 + (x * 5 + frame * 13) % 128);
}
inline uint8_t PictureV(int x, int y, int frame)
{
    return (uint8_t)(64 + (y * 9 + frame * 17) % 128);
}
// A sine of 330 Hz on channel 0 and 440 Hz on channel 1. The sample index counts from the movie's
// start, so the wave runs on across frames.
inline float Tone(int sample, int channel, int rate)
{
    return 0.4f * (float)std::sin(2.0 * 3.14159265358979 * (330.0 + 110.0 * channel) * sample / rate);
}

struct MovieRecipe
{
    int width = 64, height = 48;
    int frames = 10;
    int fps = 10;
    bool video = true;
    int soundChannels = 0; // 0: no sound stream
    int soundRate = 22050;
    // A user comment such as "DURATION=12.5", in the Vorbis stream (or the Theora one without sound).
    std::string comment;
    // The picture's planes (the chroma ones at half resolution), as functions of the frame.
    uint8_t (*pictureY)(int x, int y, int frame) = PictureY;
    uint8_t (*pictureU)(int x, int y, int frame) = PictureU;
    uint8_t (*pictureV)(int x, int y, int frame) = PictureV;
};

// With flush, partly filled pages are forced out too; without it, packets wait in the stream until
// libogg deems a page full enough. A page points into the stream's own memory, so it is copied
// before the next call.
inline void WritePages(ogg_stream_state& stream, std::vector<uint8_t>& out, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page))
    {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}

inline std::vector<uint8_t> EncodeMovie(const MovieRecipe& recipe)
{
    std::vector<uint8_t> out;
    ogg_stream_state videoStream{}, soundStream{};
    th_enc_ctx* encoder = nullptr;
    th_info ti;
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd{};
    vorbis_block vb{};
    ogg_packet packet;
    // The video and sound structures are set up only under these same two conditions, so every
    // later use must be guarded by them.
    const bool sound = recipe.soundChannels > 0;
    if (recipe.video)
    {
        th_info_init(&ti);
        // Theora codes whole 16-pixel blocks, so the frame is rounded up (50 becomes 64) while the
        // picture size keeps the real value.
        ti.frame_width = (unsigned)((recipe.width + 15) & ~15);
        ti.frame_height = (unsigned)((recipe.height + 15) & ~15);
        ti.pic_width = (unsigned)recipe.width;
        ti.pic_height = (unsigned)recipe.height;
        ti.pic_x = ti.pic_y = 0;
        ti.fps_numerator = (unsigned)recipe.fps;
        ti.fps_denominator = 1;
        ti.aspect_numerator = ti.aspect_denominator = 1;
        ti.colorspace = TH_CS_UNSPECIFIED;
        ti.pixel_fmt = TH_PF_420;
        ti.quality = 48;
        ti.keyframe_granule_shift = 6;
        encoder = th_encode_alloc(&ti);
        ogg_stream_init(&videoStream, 1);
        th_comment tc;
        th_comment_init(&tc);
        if (!sound && !recipe.comment.empty())
            th_comment_add(&tc, const_cast<char*>(recipe.comment.c_str()));
        bool first = true;
        while (th_encode_flushheader(encoder, &tc, &packet) > 0)
        {
            ogg_stream_packetin(&videoStream, &packet);
            // Ogg wants the first page of every stream ahead of all others, each holding just the
            // first header. The remaining video headers therefore wait until the sound's first
            // page is out.
            if (first)
                WritePages(videoStream, out, true);
            first = false;
        }
        th_comment_clear(&tc);
    }
    if (sound)
    {
        vorbis_info_init(&vi);
        vorbis_encode_init_vbr(&vi, recipe.soundChannels, recipe.soundRate, 0.4f);
        vorbis_comment_init(&vc);
        if (!recipe.comment.empty())
            vorbis_comment_add(&vc, recipe.comment.c_str());
        vorbis_analysis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
        ogg_packet header, comment, code;
        vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
        ogg_stream_init(&soundStream, 2);
        ogg_stream_packetin(&soundStream, &header);
        WritePages(soundStream, out, true);
        ogg_stream_packetin(&soundStream, &comment);
        ogg_stream_packetin(&soundStream, &code);
    }
    // Flushing here ends the header pages, so the data packets start on a fresh page.
    if (recipe.video)
        WritePages(videoStream, out, true);
    if (sound)
        WritePages(soundStream, out, true);

    int samplesWritten = 0;
    for (int f = 0; f < recipe.frames; ++f)
    {
        if (recipe.video)
        {
            // Planes cover the padded frame, so the picture functions are also called beyond the
            // visible size. A 64 by 48 frame takes 3072 luma bytes and 768 for each chroma plane.
            const int w = (int)ti.frame_width, h = (int)ti.frame_height;
            std::vector<uint8_t> y((size_t)w * h), u((size_t)w * h / 4), v((size_t)w * h / 4);
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c)
                    y[(size_t)r * w + c] = recipe.pictureY(c, r, f);
            for (int r = 0; r < h / 2; ++r)
                for (int c = 0; c < w / 2; ++c)
                {
                    u[(size_t)r * (w / 2) + c] = recipe.pictureU(c, r, f);
                    v[(size_t)r * (w / 2) + c] = recipe.pictureV(c, r, f);
                }
            th_ycbcr_buffer buffer;
            buffer[0] = {w, h, w, y.data()};
            buffer[1] = {w / 2, h / 2, w / 2, u.data()};
            buffer[2] = {w / 2, h / 2, w / 2, v.data()};
            th_encode_ycbcr_in(encoder, buffer);
            while (th_encode_packetout(encoder, f == recipe.frames - 1, &packet) > 0)
                ogg_stream_packetin(&videoStream, &packet);
            WritePages(videoStream, out, false);
        }
        if (sound)
        {
            // Samples per channel for one frame, 22050 / 10 = 2205 by default. The division drops
            // any remainder, so sound and picture last equally long when the rate is a multiple of
            // fps.
            const int count = recipe.soundRate / recipe.fps;
            float** buffer = vorbis_analysis_buffer(&vd, count);
            for (int i = 0; i < count; ++i)
                for (int c = 0; c < recipe.soundChannels; ++c)
                    buffer[c][i] = Tone(samplesWritten + i, c, recipe.soundRate);
            samplesWritten += count;
            vorbis_analysis_wrote(&vd, count);
            // Zero samples tell libvorbis the input has ended; it must follow the last real ones,
            // so that the loop below drains the tail.
            if (f == recipe.frames - 1)
                vorbis_analysis_wrote(&vd, 0);
            while (vorbis_analysis_blockout(&vd, &vb) == 1)
            {
                vorbis_analysis(&vb, nullptr);
                vorbis_bitrate_addblock(&vb);
                while (vorbis_bitrate_flushpacket(&vd, &packet))
                    ogg_stream_packetin(&soundStream, &packet);
            }
            WritePages(soundStream, out, false);
        }
    }
    if (recipe.video)
    {
        // Puts out what the unflushed calls left waiting, before the stream is cleared.
        WritePages(videoStream, out, true);
        ogg_stream_clear(&videoStream);
        th_encode_free(encoder);
        th_info_clear(&ti);
    }
    if (sound)
    {
        WritePages(soundStream, out, true);
        ogg_stream_clear(&soundStream);
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }
    return out;
}
} // namespace oggmovie
