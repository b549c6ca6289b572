#pragma once
// The OpenGL dynamic vertex buffer: chunks drawn from client memory with the default channel
// layout.
#include "Runtime/Gfx/DynamicVBO.h"
#include "Runtime/Gfx/GL/VBOGL.h"

class DynamicVBOGL : public DynamicVBO
{
public:
    explicit DynamicVBOGL(const VertexBufferContextGL& context) : m_Context(context) {}
    void DrawChunk(const VertexChannelBindings& bindings) override;

private:
    VertexBufferContextGL m_Context;
};
