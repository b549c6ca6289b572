// The GUI clip stack without a device (no repaint events): pushes cut at their parents, the mouse and
// its delta re-expressed in the innermost clip, the visible rect, the matrix, the conversions, the
// unbalanced passes and the clip texture matrix.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/IMGUI/GUIClipStack.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Support/LogCapture.h"

namespace
{
// Sets only the three fields the clip stack is tested on here; the others keep the defaults of
// InputEvent.
InputEvent MouseEvent(uint32_t type, Vector2f position, Vector2f delta)
{
    InputEvent e;
    e.type = type;
    e.mousePosition = position;
    e.delta = delta;
    return e;
}

// A stack whose first pushed clip covers (0, 0, 200, 200) without scrolling.
void BeginWithScreenClip(GUIClipStack& stack, InputEvent& e)
{
    // BeginOnGUI must come first: it puts the top-level clip on the stack, and Push refuses an
    // empty stack. With the screen clip the stack is then two deep, and a rectangle pushed next
    // has the same numbers in its parent and in absolute coordinates.
    stack.BeginOnGUI(e);
    stack.Push(e, Rectf(0, 0, 200, 200), Vector2f(0, 0), Vector2f(0, 0), false);
}
} // namespace

TEST(GUIClipStack, PushedClipsAreCutAtTheirParents)
{
    // pushed and scroll go into Push. physical is the absolute rectangle left after the cut,
    // scrollAfter the scroll offset that makes up for the cut, and visible the part that can be
    // seen, in the clip's own coordinates.
    struct Case
    {
        const char* name;
        Rectf pushed;
        Vector2f scroll;
        Rectf physical;
        Vector2f scrollAfter;
        Rectf visible;
    };
    // At the left, -20 to 80 is cut to 0 to 80, so the width falls from 100 to 80, the scroll
    // becomes -20 and the visible part starts at 20. At the top the scroll already given counts
    // too: -4 - 30 = -34. A cut at the right or bottom only shrinks the size. A clip wholly
    // outside gets width 0 but keeps its x of 300 instead of moving to the parent's edge at 200.
    const Case cases[] = {
        {"inside", Rectf(10, 20, 50, 40), Vector2f(0, 0), Rectf(10, 20, 50, 40), Vector2f(0, 0), Rectf(0, 0, 50, 40)},
        {"cut at the left", Rectf(-20, 10, 100, 50), Vector2f(0, 0), Rectf(0, 10, 80, 50), Vector2f(-20, 0),
         Rectf(20, 0, 80, 50)},
        {"cut at the top, scrolled", Rectf(5, -30, 10, 100), Vector2f(3, -4), Rectf(5, 0, 10, 70), Vector2f(3, -34),
         Rectf(-3, 34, 10, 70)},
        {"cut at the right and bottom", Rectf(150, 180, 100, 100), Vector2f(0, 0), Rectf(150, 180, 50, 20),
         Vector2f(0, 0), Rectf(0, 0, 50, 20)},
        {"wholly to the right", Rectf(300, 10, 40, 40), Vector2f(0, 0), Rectf(300, 10, 0, 40), Vector2f(0, 0),
         Rectf(0, 0, 0, 40)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUIClipStack stack;
        InputEvent e = MouseEvent(kMouseMove, Vector2f(0, 0), Vector2f(0, 0));
        BeginWithScreenClip(stack, e);
        stack.Push(e, c.pushed, c.scroll, Vector2f(0, 0), false);
        // The top-level clip, the screen clip and the pushed one. A clip cut down to nothing is
        // still on the stack, so pushes and pops stay in step.
        ASSERT_EQ(3u, stack.GetClips().size());
        const GUIClip& top = stack.GetClips().back();
        EXPECT_EQ(c.physical, top.physicalRect);
        EXPECT_EQ(c.scrollAfter, top.scrollOffset);
        // The uncut rectangle is kept beside the cut one: GetTopRect gives the uncut one and
        // GetTopmostRect the cut one.
        EXPECT_EQ(c.pushed, top.screenRect);
        EXPECT_EQ(c.visible, stack.GetVisibleRect());
        EXPECT_EQ(c.pushed, stack.GetTopRect());
        EXPECT_EQ(c.physical, stack.GetTopmostRect());
        // Local coordinates keep pointing at the pixels they had before the cut.
        EXPECT_EQ(Vector2f(c.pushed.x + 7 + c.scroll.x, c.pushed.y + 9 + c.scroll.y), stack.Unclip(Vector2f(7, 9)));
    }
}

TEST(GUIClipStack, TheMouseIsReexpressedInTheInnermostClip)
{
    // One mouse position is followed through two nested clips and back out. The stack writes the
    // local position into the event on each Push and Pop, and has to work from the absolute one so
    // that errors don't add up and each Pop can restore the parent's view.
    GUIClipStack stack;
    InputEvent e = MouseEvent(kMouseDrag, Vector2f(60, 70), Vector2f(4, -2));
    stack.BeginOnGUI(e);
    // The top-level clip: absolute coordinates, the mouse inside.
    EXPECT_EQ(Vector2f(60, 70), e.mousePosition);
    EXPECT_EQ(Vector2f(4, -2), e.delta);
    EXPECT_TRUE(stack.GetEnabled());
    // Local position is absolute minus clip origin minus scroll: x = 60 - 50 + 5 = 15, y = 70 - 50
    // = 20. The clip reaches from (50, 50) to (70, 80), so the mouse is inside and the stack stays
    // enabled.
    stack.Push(e, Rectf(50, 50, 20, 30), Vector2f(-5, 0), Vector2f(0, 0), false);
    EXPECT_EQ(Vector2f(15, 20), e.mousePosition);
    EXPECT_EQ(Vector2f(4, -2), e.delta);
    EXPECT_TRUE(stack.GetEnabled());
    // The mouse at (60, 70) lies outside a clip from x 61 on.
    stack.Push(e, Rectf(16, 0, 4, 30), Vector2f(0, 0), Vector2f(0, 0), false);
    // The clip's left edge is 50 + 16 - 5 = 61, as the parent's scroll shifts its children too,
    // hence 60 - 61 = -1. The position is still worked out when the mouse is outside; only
    // GetEnabled tells the difference.
    EXPECT_EQ(Vector2f(-1, 20), e.mousePosition);
    EXPECT_FALSE(stack.GetEnabled());
    stack.Pop(e);
    EXPECT_EQ(Vector2f(15, 20), e.mousePosition);
    EXPECT_TRUE(stack.GetEnabled());
    stack.Pop(e);
    // A balanced pass hands the event back in absolute coordinates and takes the top-level clip
    // off, which leaves the stack empty.
    stack.EndOnGUI(e);
    EXPECT_EQ(Vector2f(60, 70), e.mousePosition);
    EXPECT_EQ(Vector2f(4, -2), e.delta);
    EXPECT_TRUE(stack.GetClips().empty());
}

TEST(GUIClipStack, AScrollWheelKeepsItsDeltaWhileOtherEventsGetItReexpressed)
{
    // Z keeps a scale of 1, since SetMatrix refuses a matrix that has no inverse.
    const Matrix4x4f scale2 = [] {
        Matrix4x4f m;
        m.SetScale(Vector3f(2, 2, 1));
        return m;
    }();
    for (uint32_t type : {kScrollWheel, kMouseDrag})
    {
        SCOPED_TRACE(type);
        GUIClipStack stack;
        // A wheel's delta is an amount to scroll and not a distance on the screen, so scaling the
        // GUI must not change it. A drag's delta is a distance and has to follow the matrix.
        InputEvent e = MouseEvent(type, Vector2f(100, 100), Vector2f(10, 6));
        stack.BeginOnGUI(e);
        stack.SetMatrix(e, scale2);
        stack.Push(e, Rectf(10, 10, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
        // In the scaled space the mouse sits at (50, 50), and moved (5, 3) there.
        EXPECT_EQ(Vector2f(40, 40), e.mousePosition);
        EXPECT_EQ(type == kScrollWheel ? Vector2f(10, 6) : Vector2f(5, 3), e.delta);
        // The matrix is still set after the Pop, so a drag's delta stays (5, 3). Halving the value
        // already in the event would give (2.5, 1.5) here.
        stack.Pop(e);
        EXPECT_EQ(type == kScrollWheel ? Vector2f(10, 6) : Vector2f(5, 3), e.delta);
    }
}

TEST(GUIClipStack, MatrixAndConversions)
{
    GUIClipStack stack;
    InputEvent e = MouseEvent(kMouseMove, Vector2f(0, 0), Vector2f(0, 0));
    BeginWithScreenClip(stack, e);
    stack.Push(e, Rectf(20, 30, 100, 100), Vector2f(5, 6), Vector2f(0, 0), false);
    Matrix4x4f m;
    m.SetTranslate(Vector3f(3, 4, 0));
    // The matrix is set after the push, and the event is re-expressed at once, without another
    // Push.
    stack.SetMatrix(e, m);
    // The matrix applies to the local point first, then the clip's origin and scroll are added: x
    // = 1 + 3 + 20 + 5 = 29, y = 2 + 4 + 30 + 6 = 42. Clip undoes this in the opposite order.
    EXPECT_EQ(Vector2f(1 + 3 + 20 + 5, 2 + 4 + 30 + 6), stack.Unclip(Vector2f(1, 2)));
    EXPECT_EQ(Vector2f(1, 2), stack.Clip(stack.Unclip(Vector2f(1, 2))));
    // The rectangle forms go without the matrix; Clip subtracts the global scroll offset.
    EXPECT_EQ(Rectf(26, 38, 7, 8), stack.Unclip(Rectf(1, 2, 7, 8)));
    EXPECT_EQ(Rectf(1 - 5 - 20, 2 - 6 - 30, 7, 8), stack.Clip(Rectf(1, 2, 7, 8)));
    // The mouse at the origin: its local position accounts for the matrix.
    EXPECT_EQ(Vector2f(-3 - 20 - 5, -4 - 30 - 6), e.mousePosition);

    // A matrix without an inverse is refused, once per call, and the old one stays.
    Matrix4x4f flat;
    // A zero scale on Z makes the determinant zero, although nothing in the 2D plane changes.
    flat.SetScale(Vector3f(1, 1, 0));
    LogCapture log(LogCapture::kQuietConsole);
    stack.SetMatrix(e, flat);
    stack.SetMatrix(e, flat);
    EXPECT_EQ(2, log.Count("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                           "scale by 0 on Z-axis?"));
    // The translation by (3, 4) is still in force, so the point (1, 2) lands on (29, 42) as
    // before.
    EXPECT_EQ(m.GetPosition(), stack.GetMatrix().GetPosition());
    EXPECT_EQ(Vector2f(29, 42), stack.Unclip(Vector2f(1, 2)));
}

TEST(GUIClipStack, PerspectiveDivideGivesZeroForAVanishingDivisor)
{
    Matrix4x4f m;
    m.SetIdentity();
    // With these two entries the divisor is the point's x. At x = 0 it vanishes and the result is
    // (0, 0) instead of infinity or NaN; at x = 2 the point (2, 5) becomes (1, 2.5).
    m.Get(3, 0) = 1.0f;
    m.Get(3, 3) = 0.0f;
    EXPECT_EQ(Vector2f(0, 0), GUIMatrixMultiplyPoint(m, Vector2f(0, 5)));
    EXPECT_EQ(Vector2f(1, 2.5f), GUIMatrixMultiplyPoint(m, Vector2f(2, 5)));
}

TEST(GUIClipStack, UnbalancedPassesAreReported)
{
    struct Case
    {
        const char* name;
        int pushes, pops;
        uint32_t type;
        const char* message; // null: none
        size_t clipsLeft;
    };
    const char kTooMany[] = "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)";
    const char kTooFew[] = "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)";
    // One push left means 1 + 2 - 1 = 2 clips before EndOnGUI, which takes off one more and leaves
    // 1. The imbalance is there for used and ignored events as well, but it is not reported for
    // them.
    const Case cases[] = {
        {"balanced", 2, 2, kRepaint, nullptr, 0},
        {"one push left", 2, 1, kMouseDown, kTooMany, 1},
        {"one push left, used event", 2, 1, kUsed, nullptr, 1},
        {"one push left, ignored event", 2, 1, kIgnore, nullptr, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUIClipStack stack;
        InputEvent e = MouseEvent(kMouseMove, Vector2f(0, 0), Vector2f(0, 0));
        stack.BeginOnGUI(e);
        for (int i = 0; i < c.pushes; ++i)
            stack.Push(e, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
        for (int i = 0; i < c.pops; ++i)
            stack.Pop(e);
        // The type is changed only now because EndOnGUI decides by the type the event has at the
        // end of the pass, for instance after a control has used it.
        e.type = c.type;
        LogCapture log(LogCapture::kQuietConsole);
        stack.EndOnGUI(e);
        EXPECT_EQ(c.message != nullptr ? 1 : 0, log.Count(LogType::Error)) << log.Text();
        if (c.message != nullptr)
        {
            EXPECT_EQ(1, log.Count(c.message));
        }
        EXPECT_EQ(c.clipsLeft, stack.GetClips().size());
    }

    // Popping the top-level clip is refused; an emptied stack refuses pushes and reports at the end.
    GUIClipStack stack;
    InputEvent e = MouseEvent(kMouseMove, Vector2f(3, 4), Vector2f(0, 0));
    // Only the top-level clip is on the stack here, so the Pop below has nothing it may remove: it
    // logs and leaves the clip in place.
    stack.BeginOnGUI(e);
    LogCapture log(LogCapture::kQuietConsole);
    stack.Pop(e);
    EXPECT_EQ(1, log.Count("Invalid GUIClip stack popping"));
    EXPECT_EQ(1u, stack.GetClips().size());
    stack.Clear();
    stack.Push(e, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(1, log.Count("GUIClip pushing empty stack not allowed."));
    EXPECT_TRUE(stack.GetClips().empty());
    // On an empty stack Reapply must cope without a top clip, and Clip answers (0, 0) for whatever
    // point it gets.
    stack.Reapply(e);
    EXPECT_EQ(Vector2f(0, 0), stack.Clip(Vector2f(5, 5)));
    // A position unlike the (3, 4) the pass began with, so a restore by EndOnGUI would show.
    e.mousePosition = Vector2f(99, 99);
    stack.EndOnGUI(e);
    EXPECT_EQ(1, log.Count(kTooFew));
    // Stopped there: the event keeps what it had.
    EXPECT_EQ(Vector2f(99, 99), e.mousePosition);
}

TEST(GUIClipStack, RenderOffsetsAddUpOrRestartAtTheClip)
{
    GUIClipStack stack;
    InputEvent e = MouseEvent(kMouseMove, Vector2f(0, 0), Vector2f(0, 0));
    BeginWithScreenClip(stack, e);
    stack.Push(e, Rectf(10, 10, 50, 50), Vector2f(2, 3), Vector2f(1, 1), false);
    EXPECT_EQ(Vector2f(1, 1), stack.GetClips().back().renderOffset);
    EXPECT_EQ(Vector2f(2, 3), stack.GetClips().back().globalScrollOffset);
    // The last argument chooses how the render offset is built: false adds the given offset to the
    // parent's, true starts afresh from this clip's own position and scroll.
    stack.Push(e, Rectf(5, 5, 10, 10), Vector2f(1, 0), Vector2f(4, 4), true);
    const GUIClip& top = stack.GetClips().back();
    // physicalRect.x = 5 + 10 + 2 = 17, y = 5 + 10 + 3 = 18.
    EXPECT_EQ(Rectf(17, 18, 10, 10), top.physicalRect);
    // With a restart the parent's (1, 1) drops out: x = 17 + 1 + 4 = 22, y = 18 + 0 + 4 = 22. The
    // global scroll offset is not restarted and goes on adding up: (2, 3) + (1, 0) = (3, 3).
    EXPECT_EQ(Vector2f(17 + 1 + 4, 18 + 0 + 4), top.renderOffset);
    EXPECT_EQ(Vector2f(3, 3), top.globalScrollOffset);
}

TEST(GUIClipStack, TheClipTextureMatrixMapsTheRectangleOntoTheOpaqueInterior)
{
    const Rectf rect(10, 20, 100, 50);
    const Matrix4x4f m = CalculateGUIClipTextureMatrix(rect);
    struct Corner
    {
        Vector3f point;
        float u, v;
    };
    // The rectangle's corners land one sixteenth in from the texture's edges, and its centre at
    // 1/16 + 0.5 * 14/16 = 0.5. The points differ in z to show that depth has no influence: the
    // third coordinate is 1 for each of them.
    const Corner corners[] = {{Vector3f(10, 20, 7), 1.0f / 16, 1.0f / 16},
                              {Vector3f(110, 70, -3), 15.0f / 16, 15.0f / 16},
                              {Vector3f(60, 45, 0), 0.5f, 0.5f}};
    for (const Corner& c : corners)
    {
        const Vector3f uv = m.MultiplyPoint3(c.point);
        EXPECT_FLOAT_EQ(c.u, uv.x);
        EXPECT_FLOAT_EQ(c.v, uv.y);
        EXPECT_FLOAT_EQ(1.0f, uv.z);
    }
    // An empty rectangle maps everything onto the transparent border, without NaN.
    const Matrix4x4f empty = CalculateGUIClipTextureMatrix(Rectf(5, 5, 0, -1));
    const Vector3f inside = empty.MultiplyPoint3(Vector3f(5, 5, 0));
    EXPECT_EQ(0.0f, inside.x);
    EXPECT_EQ(0.0f, inside.y);
}

TEST(GUIClipStack, AClipWithoutAreaClipsEverythingWithoutNaN)
{
    // Zero width, zero height, a negative width and nothing at all: a scale found by dividing by
    // the size would be infinite or flipped for these.
    const Rectf noArea[] = {Rectf(10, 20, 0, 50), Rectf(10, 20, 100, 0), Rectf(-3, 7, -5, 4), Rectf(0, 0, 0, 0)};
    const Vector3f points[] = {Vector3f(10, 20, 0), Vector3f(60, 45, 0), Vector3f(-1000, 3000, 5), Vector3f(0, 0, 0)};
    for (const Rectf& rect : noArea)
    {
        const Matrix4x4f m = CalculateGUIClipTextureMatrix(rect);
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(m.m_Data[i])) << rect.x << "," << rect.width << "," << rect.height << " entry " << i;
        for (const Vector3f& p : points)
        {
            const Vector3f uv = m.MultiplyPoint3(p);
            // Texture coordinates below 1/16 sample the transparent outermost texels.
            EXPECT_TRUE(uv.x < 1.0f / 16 || uv.y < 1.0f / 16) << rect.width << "x" << rect.height;
            EXPECT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y));
        }
    }
}
