#pragma once
// Software decoding of DXT1/3/5 and ETC2 (RGB, RGB with 1-bit alpha, RGBA with EAC alpha) block
// images into RGBA32 texels, and DXT1/DXT5 compression of RGBA32 images.
#include <cstddef>
#include <cstdint>

// Decodes the block image at source (sourceBytes long) into RGBA32 texels at destination, whose rows
// are destinationWidth texels apart. DXT (10-12): the block grid is ceil(width / 4) x ceil(height / 4)
// and each block writes its whole 4 x 4 texels (the destination should hold whole blocks; texels
// beyond destinationWidth x destinationHeight are never written). ETC2 (45-47): the grid follows the
// destination size and only its texels are written. Blocks that do not lie wholly inside sourceBytes
// (ETC2 levels whose sides are not multiples of 4 are stored shorter than their whole blocks) are not
// read: their texels become (0, 0, 0, 0). False, with nothing written, for any other format.
bool DecodeBlockImage(int format, int width, int height, size_t sourceBytes, const uint8_t* source,
                      int destinationWidth, int destinationHeight, uint8_t* destination);

// Compresses width x height RGBA32 texels into DXT5 blocks (alpha) or DXT1 blocks, block row by block
// row. Edge tiles are completed by repeating their columns and rows. dither asks for the compressor's
// dithering mode. Nothing is written when width or height is below 1.
void CompressImageDXT(int width, int height, const uint8_t* source, uint8_t* destination, bool alpha, bool dither);

// Bytes of one 4 x 4 block of a format DecodeBlockImage reads; 0 for any other format.
int GetDecodableBlockBytes(int format);
