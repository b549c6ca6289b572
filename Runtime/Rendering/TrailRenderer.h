#pragma once
// The renderer that leaves a fading ribbon behind its moving game object: once per frame it drops
// the points older than their lifetime and adds the object's position when it moved far enough;
// drawn, the ribbon runs from the object (start width, first table colour) to the oldest point.
// With autodestruct, the game object goes once its trail has had points and shrunk to one.
#include <cstdint>
#include <deque>

#include "Runtime/Math/MinMaxAABB.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Meshes/LineBuilder.h"
#include "Runtime/Rendering/Renderer.h"

class TrailRenderer : public Renderer
{
    KAVRA_DECLARE_OBJECT_CLASS(TrailRenderer, Renderer)
    KAVRA_DECLARE_SERIALIZE(TrailRenderer)

public:
    TrailRenderer(MemoryLabel label, ObjectCreationMode mode);

    // The transform-change handler: the renderer's, then the trail notes the move.
    static void InitializeClass();

    // White fading to transparent white, 5 seconds, 0.1 between points, no points.
    void Reset() override;
    // The per-frame update: expire, add, autodestruct; stays on the pending list.
    void UpdateSceneRegistration() override;
    void UpdateTransformInfo() override;
    void Render(int32_t subsetIndex, const VertexChannelBindings& bindings) override;

    void OnTransformChanged();

    int32_t GetPointCount() const { return (int32_t)m_Points.size(); }
    // Newest first.
    Vector3f GetPoint(int32_t index) const { return m_Points[(size_t)index].position; }
    float GetPointTime(int32_t index) const { return m_Points[(size_t)index].time; }
    const MinMaxAABB& GetWorldBox() const { return m_WorldBox; }

    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    float GetStartWidth() const { return m_Parameters.startWidth; }
    void SetStartWidth(float width) { m_Parameters.startWidth = width; }
    float GetEndWidth() const { return m_Parameters.endWidth; }
    void SetEndWidth(float width) { m_Parameters.endWidth = width; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool on) { m_Autodestruct = on; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    const TrailGradient& GetColors() const { return m_Colors; }
    TrailGradient& GetColors() { return m_Colors; }

private:
    struct TrailPoint
    {
        Vector3f position;
        float time;
    };
    // Half the larger width; 0 for widths that are not finite.
    float HalfWidth() const;

    bool m_Moved = false;
    bool m_HadPoints = false;
    std::deque<TrailPoint> m_Points;
    MinMaxAABB m_WorldBox{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    TrailGradient m_Colors;
    LineParameters m_Parameters;
    float m_Time = 0.0f;
    float m_MinVertexDistance = 0.0f;
    bool m_Autodestruct = false;
};

template<class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time", 0x800);
    transfer.Transfer(m_Parameters.startWidth, "m_StartWidth", 0x800);
    transfer.Transfer(m_Parameters.endWidth, "m_EndWidth", 0x800);
    transfer.Transfer(m_Colors, "m_Colors", 0x800);
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    transfer.Align();
    if (transfer.IsReading() && !m_Autodestruct)
        m_HadPoints = false;
}
