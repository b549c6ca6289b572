/*
 * Checks rectangle packing at two levels: a node tree that splits one fixed area, and a page
 * packer that opens pages as earlier ones run out of room.
 */
#include <gtest/gtest.h>

#include "Runtime/Math/TextureAtlas.h"

TEST(AtlasPacking, AtlasNodeInsert)
{
    AtlasNode root;
    root.Reset(0, 0, 64, 64);
    AtlasNode* a = root.Insert(30, 64, 0, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->x, 0.0f);
    EXPECT_EQ(a->width, 30.0f);
    AtlasNode* b = root.Insert(30, 20, 0, true);
    ASSERT_NE(b, nullptr);
    // The first insert took x 0 to 30 at full height, so the free area now starts at 30.
    EXPECT_EQ(b->x, 30.0f);
    // Aligned splits start the next area on a multiple of 4.
    AtlasNode* c = root.Insert(10, 10, 0, true);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ((int)c->y % 4, 0);
    EXPECT_EQ(root.Insert(100, 1, 0, false), nullptr);
    EXPECT_EQ(root.Insert(-1, 1, 0, false), nullptr);
    root.FreeChildren();
}

TEST(AtlasPacking, RectanglesIntoPages)
{
    dynamic_array<Vector2f> sizes;
    sizes.push_back(Vector2f(60, 60));
    sizes.push_back(Vector2f(60, 60));
    sizes.push_back(Vector2f(200, 50));
    sizes.push_back(Vector2f(10, 10));
    dynamic_array<Vector2f> positions;
    dynamic_array<int> pages;
    int pageCount = 0;
    PackRectanglesIntoPages(sizes, 100, 1.0f, positions, pages, pageCount);
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_EQ(pages[0], 0);
    // Two sides of 60 exceed the page size of 100, so the second square opens page 1.
    EXPECT_EQ(pages[1], 1);
    EXPECT_EQ(pages[2], 2);
    EXPECT_EQ(sizes[2].x, 100.0f); // scaled to the page
    EXPECT_EQ(sizes[2].y, 25.0f);
    // Page 0 stays open to later rectangles that fit.
    EXPECT_EQ(pages[3], 0);
    EXPECT_EQ(pageCount, 3);
}
