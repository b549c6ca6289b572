/*
 * Packs textures in four stages: plan sizes and storage, place rectangles, create the atlas, copy
 * the pixels. PackTextureAtlas removes nulls and duplicates, then PackAtlasTextures runs the
 * stages over a shared plan and an array of packed sizes. The plan's state picks one of two copy
 * paths, block copy or ARGB32 blit. Any shrinking of an input forces ARGB32, so the block path can
 * count on full-size inputs. Placements point into a tree owned by PackAtlasTextures, which must
 * therefore outlive the copy.
 */
#include "Runtime/Textures/PackTextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/GraphicsCaps.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Math/TextureAtlas.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Storage chosen for the atlas. ARGB32 is final: DXT5 is entered only from DXT1, and no step
// leaves ARGB32 again.
enum CompressedState
{
    kAtlasARGB32 = 0,
    kAtlasDXT1 = 1,
    kAtlasDXT5 = 2,
};

// ((v - 1) with all lower bits set) + 1.
int AtlasNextPowerOfTwo(int64_t v)
{
    // The subtraction keeps exact powers unchanged: 64 becomes 63, fills to 63 and returns 64,
    // while 100 becomes 99, fills to 127 and returns 128. The input must be at least 1, as 0 wraps
    // round and comes out as 0.
    uint64_t x = (uint64_t)(v - 1);
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    x |= x >> 32;
    x += 1;
    // Saturates instead of overflowing int. INT32_MAX is no power of two, but the callers clamp
    // the result to the maximum atlas size.
    return x > (uint64_t)INT32_MAX ? INT32_MAX : (int)x;
}

struct PackedTexture
{
    // Size taken up in the atlas, without padding. It equals the texture's data size as long as
    // the plan is still compressed.
    int width, height; // possibly reduced
    // Owned by the packing tree and meaningful only after PlaceAll returned true; the next attempt
    // frees the nodes.
    AtlasNode* node;
};

void BlitIntoARGB32Atlas(Texture2D& atlas, Texture2D* const* textures, const dynamic_array<int>& order,
                         const dynamic_array<PackedTexture>& packed, int padding)
{
    Image scratch;
    const int atlasLevels = atlas.CountDataMipmaps();
    for (int i : order)
    {
        Texture2D& texture = *textures[i];
        const AtlasNode& node = *packed[i].node;
        int w = packed[i].width, h = packed[i].height;
        int x = (int)node.x, y = (int)node.y;
        // The node's size includes the padding, so it is taken off again: a node 68 wide with
        // padding 4 gives 64. The upper limit w keeps a larger node from stretching the image.
        int tw = std::min(std::max(1, (int)node.width - padding), w);
        int th = std::min(std::max(1, (int)node.height - padding), h);
        const int levels = std::min(atlasLevels, texture.CountDataMipmaps());
        for (int m = 0; m < levels; ++m)
        {
            ImageView atlasLevel;
            if (!atlas.GetWriteImageView(atlasLevel, 0, m))
                break;
            ImageView target = atlasLevel.ClipImage(x, y, tw, th);
            ImageView source;
            if (!texture.GetWriteImageView(source, 0, m))
            {
                // Without a direct view of this level, the pixels are extracted into a scratch
                // image that has the packed size of the current level.
                scratch.Reformat(w, h, kTexFormatRGBA32);
                if (!texture.ExtractImage(scratch, true, 0))
                    break;
                source = scratch;
            }
            // Sizes differ when the input was reduced: a texture 100 wide that was packed at 75 is
            // scaled bilinearly, while equal sizes need only a copy.
            const bool sameSize = source.GetWidth() == target.GetWidth() && source.GetHeight() == target.GetHeight();
            target.BlitImage(source, sameSize ? kImageBlitCopy : kImageBlitBilinearScale);
            // Position and size halve with each level, so the rectangle covers the same fraction
            // of every atlas level.
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            x /= 2;
            y /= 2;
            tw /= 2;
            th /= 2;
        }
    }
}

// Copies whole 4x4 blocks without decoding them, level by level, with src and levelBase advancing
// through the mip chains stored one after another. It relies on a compressed plan: inputs at full
// size, in DXT1 or DXT5.
void CopyIntoCompressedAtlas(Texture2D& atlas, Texture2D* const* textures, const dynamic_array<int>& order,
                             const dynamic_array<PackedTexture>& packed)
{
    const int atlasFormat = atlas.GetTextureFormat();
    // Bytes per 4x4 block: 8 for DXT1, 16 for DXT5.
    const int blockSize = atlasFormat == kTexFormatDXT1 ? 8 : 16;
    uint8_t* const atlasBegin = atlas.GetRawImageData(0);
    uint8_t* const atlasEnd = atlasBegin + atlas.GetRawImageDataSize();
    const int atlasLevels = atlas.CountDataMipmaps();
    for (int i : order)
    {
        Texture2D& texture = *textures[i];
        const uint8_t* src = texture.GetRawImageData(0);
        if (src == nullptr)
        {
            ErrorStringFormat(
                "Could not read texture data for texture '%s'. Make sure that Read/Write access is enabled in the texture importer advanced settings\n",
                texture.GetName());
            continue;
        }
        const uint8_t* const srcEnd = src + texture.GetRawImageDataSize();
        const int textureFormat = texture.GetTextureFormat();
        const AtlasNode& node = *packed[i].node;
        int x = (int)node.x, y = (int)node.y, nw = (int)node.width, nh = (int)node.height;
        int tw = texture.GetDataWidth(), th = texture.GetDataHeight();
        int aw = atlas.GetDataWidth(), ah = atlas.GetDataHeight();
        const int levels = std::min(atlasLevels, texture.CountDataMipmaps());
        uint8_t* levelBase = atlasBegin;
        for (int m = 0; m < levels; ++m)
        {
            // A block row holds ceil(aw / 4) blocks (the same row length the block copy uses),
            // also for an atlas width that is not a multiple of 4.
            const size_t atlasRowBlocks = (size_t)(aw + 3) / 4;
            // Block offset of the rectangle's corner. In a DXT1 atlas 64 wide a row has 16 blocks,
            // so x = 16, y = 8 gives (2 * 16 + 4) * 8 = 288 bytes.
            uint8_t* dst = levelBase + ((size_t)(y / 4) * atlasRowBlocks + (size_t)(x / 4)) * blockSize;
            const size_t srcSize = (size_t)CalculateImageSize(tw, th, textureFormat);
            const size_t dstSize = (size_t)CalculateImageSize(aw, ah, atlasFormat);
            // Both walks stay inside their images; a layout bug must not write past the atlas.
            const size_t srcRowBlocks = (size_t)(tw + 3) / 4, srcRows = (size_t)(th + 3) / 4;
            // One past the last block written. Continuing with a 32x16 source, 8 blocks by 4 rows,
            // it is (2 + 4 - 1) * 16 + 4 + 8 = 92 blocks, or 736 bytes, which must fit in the
            // level.
            const size_t lastBlock = ((size_t)(y / 4) + srcRows - 1) * atlasRowBlocks + (size_t)(x / 4) + srcRowBlocks;
            if (src + srcSize > srcEnd || levelBase + dstSize > atlasEnd || lastBlock * blockSize > dstSize)
                break;
            // The formats differ only for a DXT1 input in a DXT5 atlas, because a single DXT5
            // input already moves the plan to DXT5.
            if (textureFormat == atlasFormat)
                CopyBlockRows(atlasFormat, src, tw, th, dst, aw, ah, false);
            else
                ExpandDXT1BlocksToDXT5(src, tw, th, dst, aw);
            src += srcSize;
            levelBase += dstSize;
            // Sides stop at 4, since a smaller level still occupies a whole block.
            tw = tw < 8 ? 4 : tw / 2;
            th = th < 8 ? 4 : th / 2;
            aw = aw < 8 ? 4 : aw / 2;
            ah = ah < 8 ? 4 : ah / 2;
            const int prevW = nw, prevH = nh;
            x /= 2;
            y /= 2;
            nw /= 2;
            nh /= 2;
            // Blocks can only be placed on multiples of 4 and cannot be split. A rectangle at x =
            // 24 is copied at 24 and 12, then stops because 6 is not a multiple of 4. The atlas
            // levels below keep the zeros they were cleared to.
            if ((x % 4) != 0 || (y % 4) != 0 || prevW < 8 || prevH < 8)
                break;
        }
    }
}

// What the inputs decide about the atlas.
struct AtlasPlan
{
    // Starts at the most compact format; inputs can only move it towards DXT5 or ARGB32.
    int state = kAtlasDXT1;
    bool anyMipMaps = false;
    // 64 bits, because eight inputs of 16384x16384 already add up to 2^31.
    int64_t area = 0; // of the packed sizes
};

// Frees the packing tree on every way out.
struct AtlasTree
{
    AtlasNode root;
    // Gives the root a defined empty state, as PlaceAll frees its children before the first
    // placement.
    AtlasTree() { root.Reset(0.0f, 0.0f, 0.0f, 0.0f); }
    ~AtlasTree() { root.FreeChildren(); }
};

// Halves each input until it fits maxSize and works out the atlas storage: compressed only when
// every input is DXT1/DXT5 at full size and all or none have mipmaps.
AtlasPlan PlanAtlas(Texture2D* const* textures, int textureCount, int maxSize, dynamic_array<PackedTexture>& packed)
{
    AtlasPlan plan;
    bool anyWithoutMipMaps = false;
    packed.resize_uninitialized((size_t)textureCount);
    for (int i = 0; i < textureCount; ++i)
    {
        const Texture2D& texture = *textures[i];
        int w = texture.GetDataWidth(), h = texture.GetDataHeight();
        // Each side is halved on its own, so the aspect ratio can change: with a maximum of 256,
        // 1000x200 becomes 500x200 and then 250x200. Any halving rules out copying blocks.
        while (w > maxSize && w > 4)
        {
            w /= 2;
            plan.state = kAtlasARGB32;
        }
        while (h > maxSize && h > 4)
        {
            h /= 2;
            plan.state = kAtlasARGB32;
        }
        const int format = texture.GetTextureFormat();
        if (format != kTexFormatDXT1 && format != kTexFormatDXT5)
            plan.state = kAtlasARGB32;
        else if (format == kTexFormatDXT5 && plan.state == kAtlasDXT1)
            plan.state = kAtlasDXT5;
        if (texture.HasMipMap())
            plan.anyMipMaps = true;
        else
            anyWithoutMipMaps = true;
        packed[i] = PackedTexture{w, h, nullptr};
        plan.area += (int64_t)w * (int64_t)h;
    }
    // Checked after the loop because a mix of inputs with and without mipmaps shows only once all
    // have been seen.
    if (plan.anyMipMaps && anyWithoutMipMaps)
        plan.state = kAtlasARGB32;
    return plan;
}

// Input indices, largest packed area first.
void SortLargestFirst(const dynamic_array<PackedTexture>& packed, dynamic_array<int>& order)
{
    order.resize_uninitialized(packed.size());
    for (size_t i = 0; i < packed.size(); ++i)
        order[i] = (int)i;
    // Large inputs are placed first, while the free areas are still big. The products are 64-bit
    // to avoid overflow, and inputs of equal area come in no guaranteed order.
    std::sort(order.begin(), order.end(), [&packed](int a, int b) {
        return (int64_t)packed[a].width * packed[a].height > (int64_t)packed[b].width * packed[b].height;
    });
}

// Places every input in a fresh width x height tree; false at the first one that does not fit.
bool PlaceAll(AtlasNode& root, int width, int height, int padding, bool align, const dynamic_array<int>& order,
              dynamic_array<PackedTexture>& packed)
{
    // Each attempt starts again from an empty tree, which invalidates the node pointers of the
    // attempt before.
    root.FreeChildren();
    root.Reset(0.0f, 0.0f, (float)width, (float)height);
    for (int i : order)
    {
        // Alignment is requested only while the plan is compressed, where rectangles have to start
        // on block boundaries.
        packed[i].node = root.Insert((float)packed[i].width, (float)packed[i].height, (float)padding, align);
        if (packed[i].node == nullptr)
            return false;
    }
    return true;
}

// After a failed placement: the atlas grows a side (up to maxSize); at the maximum size the
// inputs shrink to 3/4 instead, and the atlas can no longer be compressed.
void GrowAtlasOrShrinkInputs(int maxSize, int& width, int& height, AtlasPlan& plan, dynamic_array<PackedTexture>& packed)
{
    // Growth keeps the sides close: 256x128 goes to 256x256, then 256x512, then 512x512. The last
    // doubling is cut to the maximum, so 256 with a limit of 300 becomes 300.
    if (width != maxSize)
    {
        if (height == maxSize || width < height)
            width = std::min(width * 2, maxSize);
        else
            height = std::min(height * 2, maxSize);
        return;
    }
    if (height != maxSize)
    {
        height = std::min(height * 2, maxSize);
        return;
    }
    for (PackedTexture& p : packed)
    {
        // Inputs with a side under 5 are left alone so that they do not dwindle away. Others
        // shrink in whole numbers: 100x40 becomes 75x30.
        if (p.width >= 5 && p.height >= 5)
        {
            p.width = p.width * 3 / 4;
            p.height = p.height * 3 / 4;
        }
    }
    plan.state = kAtlasARGB32;
}

// Starts from the smallest power-of-two atlas the area allows and grows it (or shrinks the
// inputs) until everything fits; false after 100 rounds of shrinking.
bool PlaceAllGrowing(AtlasNode& root, int maxSize, int padding, const dynamic_array<int>& order, AtlasPlan& plan,
                     dynamic_array<PackedTexture>& packed, int& width, int& height)
{
    // Sizes never pass the maximum, also when it is not a power of two.
    width = std::min(maxSize, AtlasNextPowerOfTwo((int64_t)std::sqrt((float)plan.area)));
    // With an area of 20000 the root is 141, so the width is 256; 20000 / 256 = 78 then gives a
    // height of 128. The area ignores padding and wasted space, so this is only a starting point.
    height = std::min<int64_t>(maxSize, AtlasNextPowerOfTwo(plan.area / width));
    int shrinkRounds = 0;
    while (!PlaceAll(root, width, height, padding, plan.state != kAtlasARGB32, order, packed))
    {
        // Tested before the sizes change, so only failures at the full atlas size count. Growing
        // rounds are limited by the maximum itself.
        if (width == maxSize && height == maxSize)
            ++shrinkRounds;
        GrowAtlasOrShrinkInputs(maxSize, width, height, plan, packed);
        if (shrinkRounds >= 100)
            return false;
    }
    return true;
}

// Each input's rectangle as fractions of the atlas size.
void WriteNormalisedRects(const dynamic_array<PackedTexture>& packed, int width, int height, Rectf* outRects)
{
    const float fw = (float)width, fh = (float)height;
    for (size_t i = 0; i < packed.size(); ++i)
    {
        const float x = packed[i].node->x, y = packed[i].node->y;
        // Sizes come from the packed width and height, so padding is excluded. The extent is the
        // right edge minus the left edge: 64 wide at x = 64 in an atlas of 256 gives 128/256 -
        // 64/256 = 0.25.
        outRects[i] = Rectf(x / fw, y / fh, ((float)packed[i].width + x) / fw - x / fw,
                            ((float)packed[i].height + y) / fh - y / fh);
    }
}
} // namespace

bool PackAtlasTextures(Texture2D* atlas, int maxAtlasSize, int textureCount, Texture2D* const* textures, Rectf* outRects,
                       int padding, int extraFlags)
{
    if (atlas == nullptr || textureCount <= 0 || textures == nullptr || outRects == nullptr)
        return false;
    for (int i = 0; i < textureCount; ++i)
    {
        if (textures[i] == nullptr)
            return false;
    }
    // A floor of 8 stays above the 4 at which halving stops, so every planned input ends up no
    // larger than the maximum.
    const int maxSize = std::max(maxAtlasSize, 8);

    dynamic_array<PackedTexture> packed(kMemDefault);
    AtlasPlan plan = PlanAtlas(textures, textureCount, maxSize, packed);
    // With no area the starting width would come out as 0, and the height is computed by dividing
    // by it.
    if (plan.area <= 0)
    {
        ErrorString("Cannot pack textures into an atlas: the textures have no area");
        return false;
    }
    dynamic_array<int> order(kMemDefault);
    SortLargestFirst(packed, order);

    // Declared here so that the nodes the packed entries point to live until the pixels are
    // copied.
    AtlasTree tree;
    int atlasWidth = 0, atlasHeight = 0;
    if (!PlaceAllGrowing(tree.root, maxSize, padding, order, plan, packed, atlasWidth, atlasHeight))
        return false;
    WriteNormalisedRects(packed, atlasWidth, atlasHeight, outRects);

    const int format =
        plan.state == kAtlasDXT5 ? kTexFormatDXT5 : (plan.state == kAtlasDXT1 ? kTexFormatDXT1 : kTexFormatARGB32);
    const int flags = (plan.anyMipMaps ? Texture2D::kMipmapMask : 0) | extraFlags;
    // Created only after placement succeeded, so inputs that cannot be placed leave the atlas
    // texture untouched.
    if (!atlas->CreateImage(atlasWidth, atlasHeight, format, flags, 1))
        return false;
    // The areas between rectangles are transparent black (creation fills the block with 0xCD).
    if (uint8_t* block = atlas->GetRawImageData(0))
        memset(block, 0, atlas->GetRawImageDataSize());
    if (plan.state == kAtlasARGB32)
        BlitIntoARGB32Atlas(*atlas, textures, order, packed, padding);
    else
        CopyIntoCompressedAtlas(*atlas, textures, order, packed);
    return true;
}

bool PackTextureAtlas(Texture2D* atlas, int maxAtlasSize, int textureCount, Texture2D* const* textures, Rectf* outRects,
                      int padding, bool upload, bool markNoLongerReadable)
{
    if (atlas == nullptr || textureCount < 0 || (textureCount > 0 && (textures == nullptr || outRects == nullptr)))
    {
        ErrorString("PackTextureAtlas: no atlas, or no texture or rectangle array");
        return false;
    }
    if (padding < 0)
    {
        ErrorString("PackTextureAtlas: padding must not be negative");
        return false;
    }
    // The caller's limit is capped by what the graphics device supports.
    const int maxSize = std::min(maxAtlasSize, GetGraphicsCaps().maxTextureSize);

    dynamic_array<Texture2D*> distinct(kMemDefault);
    dynamic_array<int> mapping(kMemDefault);
    mapping.resize_uninitialized((size_t)textureCount);
    for (int i = 0; i < textureCount; ++i)
    {
        // Maps each input to its entry in distinct, with -1 for null. Inputs A, null, B, A give
        // distinct A, B and mapping 0, -1, 1, 0.
        mapping[i] = -1;
        if (textures[i] == nullptr)
        {
            outRects[i] = Rectf(0, 0, 0, 0);
            continue;
        }
        int found = -1;
        for (size_t d = 0; d < distinct.size() && found < 0; ++d)
            if (distinct[d] == textures[i])
                found = (int)d;
        if (found < 0)
        {
            found = (int)distinct.size();
            distinct.push_back(textures[i]);
        }
        mapping[i] = found;
    }

    if (!distinct.empty())
    {
        dynamic_array<Rectf> rects((size_t)distinct.size(), Rectf(0, 0, 0, 0), kMemDefault);
        // Rectangles go to a temporary array first, so on failure the caller's non-null entries
        // keep their old values. Without an upload, the flag is passed on to the creation of the
        // atlas.
        if (!PackAtlasTextures(atlas, maxSize, (int)distinct.size(), distinct.data(), rects.data(), padding,
                               upload ? 0 : Texture2D::kKeepDeviceTextureFlag))
            return false;
        // Spreads the results back, so repeated inputs receive the same rectangle.
        for (int i = 0; i < textureCount; ++i)
            if (mapping[i] >= 0)
                outRects[i] = rects[mapping[i]];
    }

    // Also reached when every input was null or the count was 0; the atlas is then applied as it
    // is and the call succeeds. markNoLongerReadable has an effect only here.
    if (upload)
    {
        atlas->Apply(true, markNoLongerReadable);
    }
    return true;
}
