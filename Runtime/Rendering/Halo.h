#pragma once
// Halos: soft glows around points, drawn facing the camera. Halo components and lights that draw a
// halo keep an entry in the level's halo manager, which the render loops call at queue 3000; every
// halo the camera sees goes out in one triangle strip through the device's dynamic vertex buffer.
#include <cstdint>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/LevelGameManager.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Rendering/RenderManager.h"

class Material;

struct HaloEntry
{
    Vector3f position;
    ColorRGBA32 color;
    float size;
    int32_t handle;
    uint32_t layerMask;
};

class HaloManager : public LevelGameManager, public CustomRenderCallback
{
    KAVRA_DECLARE_OBJECT_CLASS(HaloManager, LevelGameManager)
    KAVRA_DECLARE_SERIALIZE(HaloManager)

public:
    // 21 vertices a halo, capped so one chunk stays within 16-bit vertex counts.
    static constexpr int32_t kVerticesPerHalo = 21;
    static constexpr int32_t kMaxHalos = 3120;
    static constexpr int32_t kRenderQueue = 3000;

    HaloManager(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    ~HaloManager() override;

    // Each call adds one registration with the render manager.
    void PostLoad(int32_t mode) override;

    // 1 for an empty list, else the last handle + 1.
    int32_t AddHalo();
    void UpdateHalo(int32_t handle, const Vector3f& position, const ColorRGBA32& color, float size, uint32_t layerMask);
    void RemoveHalo(int32_t handle);
    const dynamic_array<HaloEntry>& GetHalos() const { return m_Halos; }

    void RenderHalos(CullResults& cullResults);
    void RenderCustom(CullResults& cullResults) override { RenderHalos(cullResults); }

private:
    dynamic_array<HaloEntry> m_Halos{kMemRenderer};
};

template<class TransferFunction>
void HaloManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

class Halo : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(Halo, Behaviour)
    KAVRA_DECLARE_SERIALIZE(Halo)

public:
    Halo(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // The "OnTransformChanged" handler.
    static void InitializeClass();

    void Reset() override;
    void PostLoad(int32_t mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Position, colour, size and layer into the entry held.
    void RefreshHalo();

    const ColorRGBA32& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA32& color) { m_Color = color; }
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; }
    int32_t GetHaloHandle() const { return m_Handle; }

private:
    ColorRGBA32 m_Color = ColorRGBA32(128, 128, 128, 255);
    float m_Size = 5.0f;
    int32_t m_Handle = 0;
};

template<class TransferFunction>
void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Size, "m_Size", 0x800);
}

// A class with no part in drawing: halos are drawn for every camera.
class HaloLayer : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(HaloLayer, Behaviour)
    KAVRA_DECLARE_SERIALIZE(HaloLayer)

public:
    HaloLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

template<class TransferFunction>
void HaloLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// The loaded level's halo manager; null when the level has none.
HaloManager* GetHaloManager();
// Makes the material of "Hidden/Internal-Halo" once the shader is there; it lives for the process.
void EnsureHaloMaterial();
Material* GetHaloMaterial();
// The fade of a halo at view depth z (negative in front) and radius r: the colour byte scale k
// (1..256), or 0 when the halo is not drawn; 256 from two radii on.
int32_t HaloFadeFactor(float z, float r);
