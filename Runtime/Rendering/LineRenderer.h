#pragma once
// The renderer that draws a polyline as a camera-facing ribbon: its points in world space or in
// its game object's space, widths and colours from start to end. The ribbon is rebuilt on the CPU
// every time it is drawn and streamed through the device's dynamic vertex buffer.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Meshes/LineBuilder.h"
#include "Runtime/Rendering/Renderer.h"

class LineRenderer : public Renderer
{
    KAVRA_DECLARE_OBJECT_CLASS(LineRenderer, Renderer)
    KAVRA_DECLARE_SERIALIZE(LineRenderer)

public:
    LineRenderer(MemoryLabel label, ObjectCreationMode mode);

    // Files of older builds call the space flag "m_WorldSpace".
    static void InitializeClass();

    // Two points (0, 0, 0) and (0, 0, 1), white, world space, visible.
    void Reset() override;
    void PostLoad(int32_t mode) override;
    void UpdateSceneRegistration() override;
    void UpdateTransformInfo() override;
    // The ribbon in the current camera's space; nothing without a camera or with fewer than two points.
    void Render(int32_t subsetIndex, const VertexChannelBindings& bindings) override;

    // An index outside the points is reported and stores nothing.
    void SetPosition(int32_t index, const Vector3f& position);
    // A negative count is reported and taken as 0; new points are (0, 0, 0).
    void SetVertexCount(int32_t count);
    int32_t GetVertexCount() const { return (int32_t)m_Positions.size(); }
    const dynamic_array<Vector3f>& GetPositions() const { return m_Positions; }
    void SetUseWorldSpace(bool world);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetWidth(float start, float end);
    // Channels clamped to 0..1.
    void SetColors(const ColorRGBAf& start, const ColorRGBAf& end);
    const LineParameters& GetParameters() const { return m_Parameters; }

private:
    bool m_UseWorldSpace = true;
    LineParameters m_Parameters;
    dynamic_array<Vector3f> m_Positions{kMemRenderer};
};

template<class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions", 0x800);
    transfer.Transfer(m_Parameters, "m_Parameters", 0x800);
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
    transfer.Align();
}

// The camera-space ribbon of points through the device's dynamic buffer, drawn with the current
// camera's camera-to-world matrix; bounds (when given) grow by every point. False when nothing was
// drawn (no camera, fewer than two points, no room).
bool DrawLineStrip(LineParameters& params, const Vector3f* points, int32_t count, MinMaxAABB* bounds,
                   const RendererBase& renderer, const VertexChannelBindings& bindings);
