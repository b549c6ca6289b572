#include "Runtime/Textures/DXTBlocks.h"

#include <cstring>

#include "Runtime/Textures/TextureFormat.h"

namespace
{
inline int Blocks(int pixels) { return pixels > 0 ? (pixels + 3) / 4 : 0; }

// Shared row walk of the two copies. writeBlock copies one source block to one destination block.
template<class WriteBlock>
void CopyBlockRows(const uint8_t* src, int srcWidth, int srcHeight, int srcBlockSize, uint8_t* dst, int dstWidth, int dstHeight,
                   int dstBlockSize, bool clearRest, WriteBlock writeBlock)
{
    const int srcRowBlocks = Blocks(srcWidth), srcRows = Blocks(srcHeight);
    const int dstRowBlocks = Blocks(dstWidth), dstRows = Blocks(dstHeight);
    const int copyBlocks = srcRowBlocks < dstRowBlocks ? srcRowBlocks : dstRowBlocks;
    const int copyRows = srcRows < dstRows ? srcRows : dstRows;
    for (int row = 0; row < copyRows; ++row)
    {
        const uint8_t* s = src + (size_t)row * srcRowBlocks * srcBlockSize;
        uint8_t* d = dst + (size_t)row * dstRowBlocks * dstBlockSize;
        for (int b = 0; b < copyBlocks; ++b)
            writeBlock(s + (size_t)b * srcBlockSize, d + (size_t)b * dstBlockSize);
        if (clearRest && dstRowBlocks > copyBlocks)
            std::memset(d + (size_t)copyBlocks * dstBlockSize, 0, (size_t)(dstRowBlocks - copyBlocks) * dstBlockSize);
    }
    if (clearRest && dstRows > copyRows)
        std::memset(dst + (size_t)copyRows * dstRowBlocks * dstBlockSize, 0, (size_t)(dstRows - copyRows) * dstRowBlocks * dstBlockSize);
}
} // namespace

void CopyCompressedBlocks(int format, const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth, int dstHeight, bool clearRest)
{
    if (src == nullptr || dst == nullptr)
        return;
    const int blockSize = GetDXTBlockSize(format) == 8 ? 8 : 16;
    CopyBlockRows(src, srcWidth, srcHeight, blockSize, dst, dstWidth, dstHeight, blockSize, clearRest,
                  [blockSize](const uint8_t* s, uint8_t* d) { std::memcpy(d, s, (size_t)blockSize); });
}

void ConvertDXT1BlocksToDXT5(const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth, int dstHeight)
{
    if (src == nullptr || dst == nullptr)
        return;
    CopyBlockRows(src, srcWidth, srcHeight, 8, dst, dstWidth, dstHeight, 16, false, [](const uint8_t* s, uint8_t* d) {
        std::memset(d, 0xFF, 8);
        std::memcpy(d + 8, s, 8);
    });
}
