/*
 * Packs rectangles into square pages with a binary tree of free areas per page. Inserting walks
 * down to a free leaf, splits it until the remainder is small enough, and marks the result as
 * used. PackRectanglesIntoPages tries existing pages in order, opens a new one when none has room,
 * and frees the trees once all positions are copied out.
 */
#include "Runtime/Math/TextureAtlas.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"

namespace
{
// Rounds up to a multiple of four: 22 gives 25 & ~3 = 24, and 24 stays 24.
inline int RoundUpTo4(int v) { return (v + 3) & ~3; }

AtlasNode* NewLeaf(float x, float y, float w, float h)
{
    AtlasNode* node = KAVRA_NEW(AtlasNode, kMemDefault)();
    node->Reset(x, y, w, h);
    return node;
}

} // namespace

// Drops child pointers without freeing them, so a node that has children needs FreeChildren first.
void AtlasNode::Reset(float inX, float inY, float inWidth, float inHeight)
{
    child[0] = child[1] = nullptr;
    x = inX;
    y = inY;
    width = inWidth;
    height = inHeight;
    used = 0;
}

AtlasNode* AtlasNode::Insert(float w, float h, float padding, bool align)
{
    // Negative or non-finite sizes would split forever.
    if (!(w >= 0.0f) || !(h >= 0.0f) || !std::isfinite(w) || !std::isfinite(h) || !std::isfinite(padding))
        return nullptr;
    if (padding < 0.0f)
        padding = 0.0f;

    // Both children are set together, so testing one is enough. A split node never holds a
    // rectangle itself.
    if (child[0] != nullptr)
    {
        if (AtlasNode* found = child[0]->Insert(w, h, padding, align))
            return found;
        return child[1]->Insert(w, h, padding, align);
    }
    if (used)
        return nullptr;
    if (w > width - padding + 0.5f || h > height - padding + 0.5f)
        return nullptr;

    const float dw = width - w;
    const float dh = height - h;
    // A leaf is taken whole when the space left over is at most twice the padding on both axes, or
    // below 4 with align.
    if ((2.0f * padding >= dw && 2.0f * padding >= dh) || (align && dw < 4.0f && dh < 4.0f))
    {
        used = 1;
        return this;
    }

    const int iw = (int)(w + padding), ih = (int)(h + padding);
    const int iw4 = RoundUpTo4(iw), ih4 = RoundUpTo4(ih);
    AtlasNode* first;
    AtlasNode* second;
    // The cut goes across the axis with more space left. A 30 x 20 rectangle with padding 2 in a
    // 100 x 100 leaf first cuts off a 100 x 22 strip, then a 32 x 22 cell in it, which is used.
    if (dw > dh)
    {
        const float secondX = x + (float)(align ? iw4 : iw);
        first = NewLeaf(x, y, (x + w + padding) - x, (y + height) - y);
        second = NewLeaf(secondX, y, (x + width) - secondX, (y + height) - y);
    }
    else
    {
        const float secondY = y + (float)(align ? ih4 : ih);
        first = NewLeaf(x, y, (x + width) - x, (y + h + padding) - y);
        second = NewLeaf(x, secondY, (x + width) - x, (y + height) - secondY);
    }
    child[0] = first;
    child[1] = second;
    return first->Insert(w, h, padding, align);
}

void AtlasNode::FreeChildren()
{
    for (AtlasNode*& c : child)
    {
        if (c == nullptr)
            continue;
        // Grandchildren go first, because their pointers are lost with the child. The node itself
        // is left to its owner.
        c->FreeChildren();
        KAVRA_DELETE(c, kMemDefault);
    }
}

void PackRectanglesIntoPages(dynamic_array<Vector2f>& sizes, int pageSize, float padding, dynamic_array<Vector2f>& positions,
                             dynamic_array<int>& pageIndices, int& pageCount)
{
    const size_t count = sizes.size();
    positions.resize_uninitialized(count);
    pageIndices.resize_uninitialized(count);
    dynamic_array<AtlasNode> pages(kMemDynamicArray);
    const float page = (float)pageSize;
    for (size_t i = 0; i < count; ++i)
    {
        Vector2f& size = sizes[i];
        AtlasNode* leaf = nullptr;
        int pageIndex = -1;
        for (size_t p = 0; p < pages.size() && leaf == nullptr; ++p)
        {
            leaf = pages[p].Insert(size.x, size.y, padding, false);
            pageIndex = (int)p;
        }
        if (leaf == nullptr && pageSize > 0)
        {
            AtlasNode root;
            root.Reset(0.0f, 0.0f, page, page);
            pages.push_back(root);
            pageIndex = (int)pages.size() - 1;
            leaf = pages.back().Insert(size.x, size.y, padding, false);
            // Even an empty page was too small, so the longer side is set to the page size and the
            // other scaled along. For page 256, 512 x 128 becomes 256 x 64. The change is written
            // to sizes, where the caller can read it.
            if (leaf == nullptr && size.x > 0.0f && size.y > 0.0f)
            {
                if (size.x > size.y)
                {
                    // Uses the old size.x, so it must come before size.x is overwritten.
                    size.y = size.y * (page / size.x);
                    size.x = page;
                }
                else
                {
                    size.x = size.x * (page / size.y);
                    size.y = page;
                }
                leaf = pages.back().Insert(size.x, size.y, 0.0f, false);
            }
        }
        if (leaf == nullptr)
        {
            ErrorString("PackRectanglesIntoPages: a rectangle could not be placed on a page");
            positions[i] = Vector2f(0.0f, 0.0f);
            pageIndices[i] = -1;
            continue;
        }
        // The leaf can be a root stored in pages, so its position is copied before another
        // push_back can move the array.
        positions[i] = Vector2f(leaf->x, leaf->y);
        pageIndices[i] = pageIndex;
    }
    pageCount = (int)pages.size();
    for (AtlasNode& root : pages)
        root.FreeChildren();
}
