#pragma once
// Block-level operations on DXT (4x4 block compressed) images: copying block rows between
// images of different widths and turning DXT1 blocks into DXT5 blocks.
#include <cstdint>

// Copies ceil(srcHeight / 4) rows of ceil(srcWidth / 4) blocks to dst, whose rows are
// ceil(dstWidth / 4) blocks long. With clearRest the rest of each destination row and the
// remaining rows are zeroed. Rows and blocks beyond the destination are not written.
void CopyCompressedBlocks(int format, const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth, int dstHeight, bool clearRest);

// The same block-row copy from a DXT1 image into a DXT5 image: each destination block is an
// opaque alpha block (eight 0xFF bytes) followed by the DXT1 colour block.
void ConvertDXT1BlocksToDXT5(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth, int dstHeight);
