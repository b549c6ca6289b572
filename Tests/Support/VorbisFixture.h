/*
 * Encodes by passing blocks of up to 1024 frames through libvorbis analysis, packing the resulting
 * packets into Ogg pages and appending those to a byte vector. Decoding reads such bytes from
 * memory through a callback. The libraries keep one array per channel, so both functions convert
 * to or from interleaved order.
 */
#pragma once
// Ogg Vorbis test data made from computed signals with libvorbisenc, and the reference decode of
// the same bytes by libvorbisfile alone, for comparing the engine's decode sample for sample.
// Programs that include this link PkgConfig::KAVRA_VORBISENC (vorbisenc and vorbisfile).
#include <cstdint>
#include <cstring>
#include <vector>

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

// Interleaved samples in [-1, 1] encoded at the quality (-0.1 to 1).
inline std::vector<uint8_t> EncodeVorbis(const std::vector<float>& interleaved, int channels, int rate, float quality = 0.4f)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    // Settings the encoder refuses give an empty vector; only info needs clearing at this point.
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0)
    {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_packet header, commentPacket, codePacket;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codePacket);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codePacket);
    ogg_page page;
    // A page points into memory owned by the stream, so its bytes are copied before the next call
    // on that stream.
    auto append = [&out](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    // Flushing ends the page after the three headers, so the first audio packet starts a new page,
    // as Vorbis in Ogg requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        append(page);
    // Counts whole frames only: 7 samples in 2 channels give 3 frames, and the last sample is left
    // out.
    const size_t frames = interleaved.size() / (size_t)channels;
    for (size_t at = 0; at <= frames; at += 1024)
    {
        const size_t n = at + 1024 <= frames ? 1024 : frames - at;
        if (n == 0)
            vorbis_analysis_wrote(&dsp, 0);
        else
        {
            float** buffer = vorbis_analysis_buffer(&dsp, (int)n);
            for (size_t f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c)
                    buffer[c][f] = interleaved[(at + f) * channels + c];
            vorbis_analysis_wrote(&dsp, (int)n);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            // With a null packet the output goes through the bitrate engine, which hands it over
            // in vorbis_bitrate_flushpacket.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    append(page);
            }
        }
        if (n == 0)
            break;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        append(page);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    // Cleared last because the dsp state refers to info.
    vorbis_info_clear(&info);
    return out;
}

// libvorbisfile alone on the bytes: interleaved floats, empty when it cannot open them.
inline std::vector<float> DecodeVorbisReference(const std::vector<uint8_t>& bytes, int* channels = nullptr, int* rate = nullptr)
{
    struct Source
    {
        const std::vector<uint8_t>* bytes;
        size_t at;
    } source{&bytes, 0};
    ov_callbacks callbacks{};
    // Copies no more than remains: of 100 bytes with at 90, a request for 4096 single bytes
    // returns 10, and the next returns 0, the end of the data. With no seek callback set, the
    // source is read front to back.
    callbacks.read_func = [](void* out, size_t size, size_t count, void* s) -> size_t {
        Source& src = *static_cast<Source*>(s);
        const size_t want = size * count, left = src.bytes->size() - src.at, n = want < left ? want : left;
        std::memcpy(out, src.bytes->data() + src.at, n);
        src.at += n;
        return size ? n / size : 0;
    };
    std::vector<float> out;
    OggVorbis_File file;
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0)
        return out;
    const vorbis_info* info = ov_info(&file, -1);
    if (channels != nullptr)
        *channels = info->channels;
    if (rate != nullptr)
        *rate = (int)info->rate;
    int section = 0;
    for (;;)
    {
        float** pcm = nullptr;
        const long got = ov_read_float(&file, &pcm, 4096, &section);
        // A hole is a gap in the data, not its end, so decoding goes on.
        if (got == OV_HOLE)
            continue;
        // Zero is the end of the stream; other errors stop here too, keeping the samples decoded
        // so far.
        if (got <= 0)
            break;
        for (long f = 0; f < got; ++f)
            for (int c = 0; c < info->channels; ++c)
                out.push_back(pcm[c][f]);
    }
    ov_clear(&file);
    return out;
}
