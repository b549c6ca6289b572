/*
 * Saves and restores the device's matrices through three global stacks. PushDeviceMatrices and
 * PopDeviceMatrices have to be paired, since each Pop brings back what the matching Push stored.
 * Depth stays between 1 and kStackDepth, so a top slot exists at any time; a push or pop beyond
 * that reports an error and changes nothing.
 */
#include "Runtime/Gfx/MatrixStack.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Gfx/GfxDevice.h"

void MatrixStack::Reset()
{
    m_Depth = 1;
    m_Matrices[0].SetIdentity();
}

void MatrixStack::Push(const Matrix4x4f& matrix)
{
    if (m_Depth >= kStackDepth)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    m_Matrices[m_Depth - 1] = matrix;
    ++m_Depth;
}

void MatrixStack::PushCopy()
{
    if (m_Depth > kStackDepth - 1)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    m_Matrices[m_Depth] = m_Matrices[m_Depth - 1];
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth > 1)
        --m_Depth;
    else
        ErrorString("Matrix stack empty");
}

void MatrixStack::MultMatrix(const Matrix4x4f& matrix)
{
    // The product is written into the slot the left operand comes from, so that operand is copied
    // first.
    const Matrix4x4f top = m_Matrices[m_Depth - 1];
    MultiplyMatrices4x4(top, matrix, m_Matrices[m_Depth - 1]);
}

namespace
{
// Main thread only, never locked.
MatrixStack s_WorldStack;
MatrixStack s_ViewStack;
MatrixStack s_ProjectionStack;
} // namespace

MatrixStack& GetWorldMatrixStack()
{
    return s_WorldStack;
}

MatrixStack& GetViewMatrixStack()
{
    return s_ViewStack;
}

MatrixStack& GetProjectionMatrixStack()
{
    return s_ProjectionStack;
}

void PushDeviceMatrices(GfxDevice& device)
{
    s_ViewStack.Push(device.GetViewMatrix());
    s_WorldStack.Push(device.GetWorldMatrix());
    s_ProjectionStack.Push(device.GetProjectionMatrix());
}

void PopDeviceMatrices(GfxDevice& device)
{
    s_WorldStack.Pop();
    s_ViewStack.Pop();
    s_ProjectionStack.Pop();
    // The tops are read after the pops: only then are they the matrices that were pushed.
    device.SetViewMatrix(s_ViewStack.GetTop());
    device.SetWorldMatrix(s_WorldStack.GetTop());
    device.SetProjectionMatrix(s_ProjectionStack.GetTop());
}
