/*
 * Encodes small gradient pictures in memory with libjpeg and decodes them again through
 * SetJPEGMemorySource, whole or cut short. Decode installs its own error handlers, so a fatal
 * library error jumps back into it and warnings are counted by kind. The tests then compare the
 * returned DecodeResult: cut picture data still yields the full row count with a warning, while a
 * broken header leaves the decode unfinished.
 */
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdlib>
#include <vector>

#include <jerror.h>

#include "Runtime/Foundation/JPEGMemorySource.h"

namespace
{
struct TestErrorManager
{
    // Must stay the first member: the library hands back a pointer to pub, and the handlers cast
    // it to the whole struct.
    jpeg_error_mgr pub;
    jmp_buf escape;
    int prematureEndWarnings;
    int otherWarnings;
};

void ErrorExit(j_common_ptr cinfo)
{
    // libjpeg requires that error_exit does not return to it, so control leaves through the jump
    // buffer that Decode has set.
    longjmp(reinterpret_cast<TestErrorManager*>(cinfo->err)->escape, 1);
}

void EmitMessage(j_common_ptr cinfo, int level)
{
    TestErrorManager* err = reinterpret_cast<TestErrorManager*>(cinfo->err);
    // Level -1 marks a corrupt-data warning; levels from 0 up are trace messages and are not
    // counted.
    if (level != -1)
        return;
    if (err->pub.msg_code == JWRN_JPEG_EOF)
        ++err->prematureEndWarnings;
    else
        ++err->otherWarnings;
}

std::vector<unsigned char> EncodeGradient(int width, int height)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(size_t(width) * 3);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        for (int x = 0; x < width; ++x)
        {
            // The cast wraps at 256, so red climbs 0, 4, ... 252 and starts again at x = 64.
            row[x * 3] = (unsigned char)(x * 4);
            row[x * 3 + 1] = (unsigned char)(cinfo.next_scanline * 4);
            row[x * 3 + 2] = 128;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The bytes are copied before the free below, because jpeg_mem_dest allocated the buffer with
    // malloc and leaves it to the caller.
    std::vector<unsigned char> result(out, out + outSize);
    jpeg_destroy_compress(&cinfo);
    free(out);
    return result;
}

struct DecodeResult
{
    bool finished = false;
    int width = 0;
    int height = 0;
    int rows = 0;
    int prematureEndWarnings = 0;
    int otherWarnings = 0;
};

DecodeResult Decode(const unsigned char* data, size_t size)
{
    DecodeResult result;
    jpeg_decompress_struct cinfo;
    TestErrorManager err;
    // jpeg_std_error fills in the whole handler table, so the two replacements have to be assigned
    // after it.
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = EmitMessage;
    err.prematureEndWarnings = 0;
    err.otherWarnings = 0;
    jpeg_create_decompress(&cinfo);
    // Zero on the direct call; when ErrorExit jumps back the value is 1, the block is skipped and
    // finished keeps its false.
    if (setjmp(err.escape) == 0)
    {
        SetJPEGMemorySource(&cinfo, data, size);
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        result.width = int(cinfo.output_width);
        result.height = int(cinfo.output_height);
        // The row comes from the decompressor's own pool, so it is released with cinfo even when
        // an error jumps out of this block.
        JSAMPARRAY rows = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                     cinfo.output_width * cinfo.output_components, 1);
        while (cinfo.output_scanline < cinfo.output_height)
            result.rows += int(jpeg_read_scanlines(&cinfo, rows, 1));
        jpeg_finish_decompress(&cinfo);
        result.finished = true;
    }
    result.prematureEndWarnings = err.prematureEndWarnings;
    result.otherWarnings = err.otherWarnings;
    jpeg_destroy_decompress(&cinfo);
    return result;
}
} // namespace

TEST(JPEGMemorySource, DecodesACompleteBufferWithoutWarnings)
{
    const std::vector<unsigned char> jpeg = EncodeGradient(32, 24);
    const DecodeResult r = Decode(jpeg.data(), jpeg.size());
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.width, 32);
    EXPECT_EQ(r.height, 24);
    EXPECT_EQ(r.rows, 24);
    EXPECT_EQ(r.prematureEndWarnings, 0);
}

TEST(JPEGMemorySource, BufferCutShortDecodesWithAWarning)
{
    // Large enough that the entropy-coded data dwarfs the header tables.
    const std::vector<unsigned char> jpeg = EncodeGradient(256, 192);
    ASSERT_GT(jpeg.size(), 4000u);
    // Dropping 2 bytes removes just the end marker, the mildest cut; the other two lose a half and
    // a quarter of the file.
    for (size_t keep : {jpeg.size() - 2, jpeg.size() / 2, jpeg.size() * 3 / 4})
    {
        const DecodeResult r = Decode(jpeg.data(), keep);
        EXPECT_TRUE(r.finished) << keep;
        EXPECT_EQ(r.rows, 192) << keep;
        EXPECT_GE(r.prematureEndWarnings, 1) << keep;
    }
}

TEST(JPEGMemorySource, EmptyOrHeaderOnlyInputFailsCleanly)
{
    const std::vector<unsigned char> jpeg = EncodeGradient(8, 8);
    // Nothing at all, the two-byte start marker alone, and a cut before the tables and frame
    // header a decoder needs.
    for (size_t keep : {size_t(0), size_t(2), size_t(20)})
    {
        const DecodeResult r = Decode(jpeg.data(), keep);
        EXPECT_FALSE(r.finished) << keep; // the library reports the broken header through error_exit
    }
}

TEST(JPEGMemorySource, ReplacesAForeignSourceManager)
{
    // A decompressor that already has a source of another kind gets a memory source of its own.
    const std::vector<unsigned char> jpeg = EncodeGradient(16, 16);
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
    jpeg_source_mgr* foreign = cinfo.src;
    // Half the size goes in first, so the later bytes_in_buffer check passes only if the second
    // call refreshes the manager it reuses.
    SetJPEGMemorySource(&cinfo, jpeg.data(), jpeg.size() / 2);
    EXPECT_NE(cinfo.src, foreign);
    jpeg_source_mgr* ours = cinfo.src;
    SetJPEGMemorySource(&cinfo, jpeg.data(), jpeg.size());
    EXPECT_EQ(cinfo.src, ours);
    EXPECT_EQ(cinfo.src->bytes_in_buffer, jpeg.size());
    jpeg_destroy_decompress(&cinfo);
}
