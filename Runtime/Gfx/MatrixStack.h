#pragma once
// A fixed-depth stack of 4x4 matrices, and the three global stacks (world, view, projection) on
// which immediate drawing saves and restores the device's matrices.
#include "Runtime/Math/Matrix4x4f.h"

class GfxDevice;

class MatrixStack
{
public:
    enum { kStackDepth = 16 };

    MatrixStack() { Reset(); }

    // Depth 1, the identity on top.
    void Reset();
    const Matrix4x4f& GetMatrix(int index) const { return m_Matrices[index]; }
    const Matrix4x4f& GetTop() const { return m_Matrices[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

    // Stores the matrix in the current top slot and opens the next: a later Pop makes it the top
    // again. The new top keeps whatever the slot held before.
    void Push(const Matrix4x4f& matrix);
    // Opens the next slot with a copy of the top.
    void PushCopy();
    void Pop();
    void SetTop(const Matrix4x4f& matrix) { m_Matrices[m_Depth - 1] = matrix; }
    void LoadIdentity() { m_Matrices[m_Depth - 1].SetIdentity(); }
    // top = top x matrix.
    void MultMatrix(const Matrix4x4f& matrix);

private:
    Matrix4x4f m_Matrices[kStackDepth] = {};
    int m_Depth = 1;
};

MatrixStack& GetWorldMatrixStack();
MatrixStack& GetViewMatrixStack();
MatrixStack& GetProjectionMatrixStack();

// Pushes the device's view, world and projection matrices on their stacks.
void PushDeviceMatrices(GfxDevice& device);
// Pops the world, view and projection stacks and sets the device's view, world and projection
// matrices from their tops.
void PopDeviceMatrices(GfxDevice& device);
