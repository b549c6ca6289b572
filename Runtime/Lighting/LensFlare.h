#pragma once
// Lens flares: a Flare asset (a texture divided into images and the elements placed along the line
// from the light through the view centre), the LensFlare component that puts one in the world, the
// FlareLayer that lets a camera draw them, and the FlareManager that keeps the flare slots, fades
// each per camera and draws them as camera-facing quads.
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/FastPropertyName.h"

class Camera;
class Material;
class Texture;
struct VertexChannelBindings;

struct FlareElement
{
    uint32_t m_ImageIndex = 0;
    float m_Position = 0.0f;
    float m_Size = 0.5f;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 0);
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = true;
    bool m_Fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ImageIndex, "m_ImageIndex");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Size, "m_Size");
        transfer.Transfer(m_Color, "m_Color");
        transfer.Transfer(m_UseLightColor, "m_UseLightColor");
        transfer.Transfer(m_Rotate, "m_Rotate");
        transfer.Transfer(m_Zoom, "m_Zoom");
        transfer.Transfer(m_Fade, "m_Fade");
        transfer.Align();
    }
};

// A flare draws 4 vertices per element in one dynamic-buffer chunk, whose vertices 16-bit indices
// must reach: flares with more elements are refused.
constexpr uint32_t kMaxFlareVertices = 65536;
constexpr uint32_t kMaxFlareElements = kMaxFlareVertices / 4;

class Flare : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(Flare, NamedObject)
    KAVRA_DECLARE_SERIALIZE(Flare)

public:
    Flare(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    void Reset() override;
    void PostLoad(int32_t mode) override;

    // The texture m_FlareTexture refers to; null when unset or not loadable.
    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    const std::vector<FlareElement>& GetElements() const { return m_Elements; }
    void SetElements(const std::vector<FlareElement>& elements) { m_Elements = elements; }
    int32_t GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int32_t layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool use) { m_UseFog = use; }

    // Half a texel of the texture in each direction, computed on first use after loading.
    void GetHalfTexel(float& x, float& y);

private:
    std::vector<FlareElement> m_Elements;
    PPtr<Texture> m_FlareTexture;
    int32_t m_TextureLayout = 0;
    bool m_UseFog = true;
    float m_HalfTexelX = 0.0f;
    float m_HalfTexelY = 0.0f;
};

template<class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture");
    transfer.Transfer(m_TextureLayout, "m_TextureLayout");
    transfer.Transfer(m_Elements, "m_Elements");
    transfer.Transfer(m_UseFog, "m_UseFog");
    transfer.Align();
}

class LensFlare : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(LensFlare, Behaviour)
    KAVRA_DECLARE_SERIALIZE(LensFlare)

public:
    LensFlare(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static void InitializeClass();

    void Reset() override;
    void PostLoad(int32_t mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    Flare* GetFlare() const;
    void SetFlare(Flare* flare);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    float GetBrightness() const { return m_Brightness; }
    void SetBrightness(float brightness);
    float GetFadeSpeed() const { return m_FadeSpeed; }
    void SetFadeSpeed(float speed);
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers = layers; }
    bool GetDirectional() const { return m_Directional; }
    void SetDirectional(bool directional) { m_Directional = directional; }
    int32_t GetSlot() const { return m_Slot; }

    // Writes the component into its slot.
    void RefreshFlare();

private:
    PPtr<Flare> m_Flare;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 0);
    float m_Brightness = 1.0f;
    float m_FadeSpeed = 3.0f;
    uint32_t m_IgnoreLayers = 6;
    int32_t m_Slot = -1;
    bool m_Directional = false;
};

template<class TransferFunction>
void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_FadeSpeed, "m_FadeSpeed");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    transfer.Transfer(m_Directional, "m_Directional");
    transfer.Align();
}

// A camera on the same game object draws lens flares while this is enabled.
class FlareLayer : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(FlareLayer, Behaviour)
    KAVRA_DECLARE_SERIALIZE(FlareLayer)

public:
    FlareLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    // The camera given a fade list (instance ID), so the list goes even when the camera left the
    // object first.
    int32_t m_CameraID = 0;
};

template<class TransferFunction>
void FlareLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// One flare slot.
struct FlareEntry
{
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    Vector3f position = Vector3f::zero;
    int32_t flare = 0;
    uint32_t layerBit = 0xFFFFFFFFu;
    uint32_t ignoreLayers = 0xFFFFFFFFu;
    float brightness = 0.0f;
    float fadeSpeed = 3.0f;
    bool directional = false;
    bool inUse = true;
};

class FlareManager
{
public:
    int32_t AddFlare();
    void UpdateFlare(int32_t slot, Flare* flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, float fadeSpeed, uint32_t layerBit, uint32_t ignoreLayers);
    void RemoveFlare(int32_t slot);
    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    void RemoveCameraID(int32_t cameraID);
    // Drops the lists of cameras no longer alive (a destroyed camera's ID is unregistered first).
    void RemoveDeadCameras();
    // Fades and draws for the render manager's current camera.
    void RenderFlares();

    const std::vector<FlareEntry>& GetSlots() const { return m_Slots; }
    // The camera's fade list; null when it has none.
    const std::vector<float>* GetFades(const Camera* camera) const;
    size_t GetFadeListCount() const { return m_Fades.size(); }
    Material* GetMaterial() const { return m_Material; }
    void EnsureMaterial();

    // The two steps of RenderFlares: one fade step of every slot for the camera, and one flare's
    // quads in view space as a single dynamic-buffer chunk.
    void UpdateVisibility(Camera& camera);
    void DrawFlare(Flare& flare, const Vector3f& position, float brightness, const FlareEntry& slot,
                   const VertexChannelBindings& channels);

private:

    std::vector<FlareEntry> m_Slots;
    // Keyed by the camera's instance ID: a camera made later at a freed address starts afresh.
    std::map<int32_t, std::vector<float>> m_Fades;
    Material* m_Material = nullptr;
    FastPropertyName m_FlareTextureName;
};

FlareManager& GetFlareManager();
// The manager's light and camera hooks.
void InstallLensFlareHooks();
