// The fixed-depth matrix stack (reset, push storing into the current top, push-copy, pop, the two
// limits) and the global world/view/projection stacks that save and restore the device's matrices.
#include <gtest/gtest.h>

#include "Runtime/Gfx/GfxDeviceNull.h"
#include "Runtime/Gfx/MatrixStack.h"
#include "Support/LogCapture.h"
#include "Support/MathNear.h"

namespace
{
Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// A matrix whose every element tells it apart: element (r, c) = base + 4c + r.
Matrix4x4f Numbered(float base)
{
    // Sixteen different values make a transposed or misplaced element show up in a comparison. Get
    // takes the row first, then the column.
    Matrix4x4f m;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            m.Get(r, c) = base + (float)(4 * c + r);
    return m;
}

// Column-major product computed element by element.
Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // The reference for MultMatrix. It fixes the order as a * b, with the rows of a against the
    // columns of b; swapping the arguments gives another matrix.
    Matrix4x4f m;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.Get(r, k) * b.Get(k, c);
            m.Get(r, c) = sum;
        }
    return m;
}
} // namespace

// Runs one stack through a script, so each row depends on the state the rows before it left
// behind. Inserting or moving a step changes the expectations of those that follow.
TEST(MatrixStack, OperationsInSequence)
{
    // Each step: the operation, then the expected depth, top and error text ("" for none).
    enum Op { kPush, kPushCopy, kPop, kSetTop, kLoadIdentity, kMult };
    struct Step
    {
        Op op;
        // Read just by kPush, kSetTop and kMult; the other operations ignore it and their rows
        // hold 0.
        float argument; // base of the Numbered matrix
        int depth;
        Matrix4x4f top;
        const char* error;
    };
    // The bases 1, 20 and -3 must match the arguments in the rows below, which build the same
    // matrices again.
    const Matrix4x4f a = Numbered(1.0f), b = Numbered(20.0f), c = Numbered(-3.0f);
    // Slot 0 receives a from the push, slot 1 receives b from kSetTop, and slot 2 starts as a copy
    // of b. Changing slot 2 must leave the lower ones alone, so the two pops uncover b and then a.
    // A pop at depth 1 reports an error and changes neither depth nor top.
    const Step steps[] = {
        {kPop, 0, 1, Identity(), "Matrix stack empty"},
        // Push stores into the current top; the new top keeps the slot's old contents (zero here).
        {kPush, 1.0f, 2, Matrix4x4f{}, ""},
        {kSetTop, 20.0f, 2, b, ""},
        {kPushCopy, 0, 3, b, ""},
        {kMult, -3.0f, 3, Product(b, c), ""},
        {kLoadIdentity, 0, 3, Identity(), ""},
        {kPop, 0, 2, b, ""},
        {kPop, 0, 1, a, ""},
        {kPop, 0, 1, a, "Matrix stack empty"},
    };
    // A new stack already has depth 1 with the identity on top, which the failing pop of the first
    // row relies on.
    MatrixStack stack;
    int index = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(index++);
        // A new capture for each step, so the texts compared below belong to that step alone.
        LogCapture log(LogCapture::kQuietConsole);
        switch (step.op)
        {
        case kPush: stack.Push(Numbered(step.argument)); break;
        case kPushCopy: stack.PushCopy(); break;
        case kPop: stack.Pop(); break;
        case kSetTop: stack.SetTop(Numbered(step.argument)); break;
        case kLoadIdentity: stack.LoadIdentity(); break;
        case kMult: stack.MultMatrix(Numbered(step.argument)); break;
        }
        EXPECT_EQ(stack.GetDepth(), step.depth);
        EXPECT_TRUE(MatricesNear(stack.GetTop(), step.top, 1e-3f));
        // Comparing whole lists also catches an error reported twice, or one reported by a step
        // that should be silent.
        const std::vector<std::string> expected =
            step.error[0] != '\0' ? std::vector<std::string>{step.error} : std::vector<std::string>{};
        EXPECT_EQ(log.Texts(LogType::Error), expected);
    }
}

// Push stores its argument in the current top and then moves up, so a lands in slot 0 and b in
// slot 1 with depth 3. The first pop therefore uncovers b, the matrix pushed last, and not a.
TEST(MatrixStack, PushAThenBPopsBackToBThenA)
{
    MatrixStack stack;
    const Matrix4x4f a = Numbered(1.0f), b = Numbered(50.0f);
    stack.Push(a);
    stack.Push(b);
    stack.Pop();
    EXPECT_TRUE(MatricesNear(stack.GetTop(), b, 0.0f));
    stack.Pop();
    EXPECT_TRUE(MatricesNear(stack.GetTop(), a, 0.0f));
    EXPECT_TRUE(MatricesNear(stack.GetMatrix(0), a, 0.0f));
}

TEST(MatrixStack, SixteenSlotsAtMost)
{
    // Both kinds of push must respect the same limit and report the same text.
    for (bool copy : {false, true})
    {
        SCOPED_TRACE(copy ? "push copy" : "push");
        MatrixStack stack;
        LogCapture log(LogCapture::kQuietConsole);
        // Fifteen pushes fill sixteen slots, because the stack starts at depth 1.
        for (int i = 0; i < 15; ++i)
            copy ? stack.PushCopy() : stack.Push(Numbered((float)i));
        EXPECT_EQ(stack.GetDepth(), 16);
        EXPECT_EQ(log.Count(), 0);
        // Kept by value, so that a later change inside the stack can't change the expected matrix
        // too.
        const Matrix4x4f top = stack.GetTop();
        // The push that must be refused. Since a push writes to the current top, the limit has to
        // be checked before the store, or the top would now hold Numbered(99).
        copy ? stack.PushCopy() : stack.Push(Numbered(99.0f));
        EXPECT_EQ(stack.GetDepth(), 16);
        EXPECT_TRUE(MatricesNear(stack.GetTop(), top, 0.0f));
        EXPECT_EQ(log.Texts(LogType::Error), std::vector<std::string>{"Matrix stack full depth reached"});
        // Everything pushed comes back in reverse order.
        if (!copy)
        {
            // Slot i holds Numbered(i) and the top is slot 15, so the first pop uncovers 14. The
            // copy case is left out because each of its slots holds the same matrix.
            for (int i = 14; i >= 0; --i)
            {
                stack.Pop();
                EXPECT_TRUE(MatricesNear(stack.GetTop(), Numbered((float)i), 0.0f)) << i;
            }
            EXPECT_EQ(stack.GetDepth(), 1);
        }
    }
}

// The three stacks are global, so the depths of 2 expected here require that any earlier user has
// left them at depth 1.
TEST(DeviceMatrixStacks, SaveAndRestoreTheDevicesMatrices)
{
    GfxNullDevice device;
    const Matrix4x4f world = Numbered(1.0f), view = Numbered(100.0f), projection = Numbered(-50.0f);
    device.SetWorldMatrix(world);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    PushDeviceMatrices(device);
    EXPECT_EQ(GetWorldMatrixStack().GetDepth(), 2);
    EXPECT_EQ(GetViewMatrixStack().GetDepth(), 2);
    EXPECT_EQ(GetProjectionMatrixStack().GetDepth(), 2);
    // Overwrites what was saved, so that the checks after the restore can't pass on values that
    // simply stayed in the device.
    device.SetWorldMatrix(Identity());
    device.SetViewMatrix(Numbered(7.0f));
    device.SetProjectionMatrix(Identity());
    PopDeviceMatrices(device);
    EXPECT_TRUE(MatricesNear(device.GetWorldMatrix(), world, 0.0f));
    EXPECT_TRUE(MatricesNear(device.GetViewMatrix(), view, 0.0f));
    EXPECT_TRUE(MatricesNear(device.GetProjectionMatrix(), projection, 0.0f));
    for (MatrixStack* stack : {&GetWorldMatrixStack(), &GetViewMatrixStack(), &GetProjectionMatrixStack()})
        EXPECT_EQ(stack->GetDepth(), 1);

    // An unbalanced restore: one report per stack, and the identities of the reset stacks.
    for (MatrixStack* stack : {&GetWorldMatrixStack(), &GetViewMatrixStack(), &GetProjectionMatrixStack()})
        stack->Reset();
    // Starts after the resets, so the count below covers the unbalanced restore alone.
    LogCapture log(LogCapture::kQuietConsole);
    PopDeviceMatrices(device);
    EXPECT_EQ(log.Count("Matrix stack empty"), 3);
    // The device is written even when the pop fails: it gets the current top of each stack, which
    // replaces the matrices restored above.
    EXPECT_TRUE(MatricesNear(device.GetWorldMatrix(), Identity(), 0.0f));
    EXPECT_TRUE(MatricesNear(device.GetViewMatrix(), Identity(), 0.0f));
    EXPECT_TRUE(MatricesNear(device.GetProjectionMatrix(), Identity(), 0.0f));
}
