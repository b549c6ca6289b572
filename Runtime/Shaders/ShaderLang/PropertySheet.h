#pragma once
// Property values by property-name ID: floats, vectors and colours, float arrays (matrices are 16
// floats), texture slots with their "_ST" and "_TexelSize" vectors, and compute buffers. The global
// sheet, each shader's defaults and each material's values are sheets; passes read them through
// the lookups below (this sheet, the global sheet, the device's built-ins, a default).
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/LabelledStlAllocator.h"
#include "Runtime/Gfx/ShaderValueLookups.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Shaders/ShaderLang/TexEnv.h"

namespace ShaderLang
{
template<class Key, class Value>
using ShaderMap = std::map<Key, Value, std::less<Key>, LabelledStlAllocator<std::pair<const Key, Value>, kMemShader>>;
template<class Key>
using ShaderSet = std::set<Key, std::less<Key>, LabelledStlAllocator<Key, kMemShader>>;

// Every node made or unmade in any float map (a sheet's floats, a material's saved floats) counts
// once here, whoever changes the map: inserting, erasing, clearing, copying, reading from a file or
// destroying it. While the count stands still, a node found before is still the one of its key,
// in its map, and a key found absent is still absent. Values written in place do not count.
// Moving a map hands its nodes over without a count (a holder of found nodes also compares sizes);
// swapping two maps is not seen at all: copy these maps instead of swapping them.
extern std::atomic<uint64_t> gFloatMapNodeChanges;
inline uint64_t GetFloatMapNodeChanges()
{
    return gFloatMapNodeChanges.load(std::memory_order_acquire);
}

template<typename T>
class FloatMapAllocator : public LabelledStlAllocator<T, kMemShader>
{
public:
    template<typename U>
    struct rebind
    {
        using other = FloatMapAllocator<U>;
    };
    FloatMapAllocator() noexcept = default;
    template<typename U>
    FloatMapAllocator(const FloatMapAllocator<U>&) noexcept {}

    template<typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new ((void*)p) U(std::forward<Args>(args)...);
        gFloatMapNodeChanges.fetch_add(1, std::memory_order_release);
    }
    template<typename U>
    void destroy(U* p)
    {
        gFloatMapNodeChanges.fetch_add(1, std::memory_order_release);
        p->~U();
    }
    template<typename U>
    bool operator==(const FloatMapAllocator<U>&) const noexcept { return true; }
    template<typename U>
    bool operator!=(const FloatMapAllocator<U>&) const noexcept { return false; }
};
template<class Key>
using FloatMap = std::map<Key, float, std::less<Key>, FloatMapAllocator<std::pair<const Key, float>>>;

class PropertySheet
{
public:
    struct ArrayRange
    {
        int32_t offset;
        int32_t count;
        int32_t capacity; // the room at offset: a shorter write keeps it, so a longer one can use it again
    };
    struct TextureEntry
    {
        TexEnv* texEnv = nullptr;           // owned
        Vector4f* scaleOffset = nullptr;    // "_ST": this sheet's vector or a device built-in
        Vector4f* texelSize = nullptr;      // "_TexelSize": likewise
    };
    typedef FloatMap<int32_t> Floats;
    typedef ShaderMap<int32_t, Vector4f> Vectors;
    typedef ShaderMap<int32_t, ArrayRange> FloatArrays;
    typedef ShaderMap<int32_t, TextureEntry> TexEnvs;
    typedef ShaderSet<int32_t> ColorSet;
    typedef ShaderMap<int32_t, int32_t> ComputeBuffers;

    PropertySheet();
    explicit PropertySheet(const PropertySheet& source);
    PropertySheet& operator=(const PropertySheet&) = delete;
    virtual ~PropertySheet();

    // Reference-counted sheets live on the "Shader" heap; the count starts at 1.
    static PropertySheet* Create();
    static PropertySheet* CreateCopy(const PropertySheet& source);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the sheet when the last reference goes (sheets made by Create only).
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // The owner's changed flag, set when a texture slot's settings change (null: no owner).
    void SetOwnerChangedFlag(bool* flag) { m_OwnerChangedFlag = flag; }
    bool* GetOwnerChangedFlag() const { return m_OwnerChangedFlag; }

    // ---- finders (never create anything)
    const float* FindFloat(int32_t id) const;
    const Vector4f* FindVector(int32_t id) const;
    // Null (count untouched) when absent.
    const float* FindFloatArray(int32_t id, int32_t& count) const;
    TexEnv* FindTexEnv(int32_t id) const;
    const TextureEntry* FindTextureEntry(int32_t id) const;
    TextureEntry* FindTextureEntry(int32_t id);
    const int32_t* FindComputeBuffer(int32_t id) const;
    bool IsColorProperty(int32_t id) const { return m_ColorProperties.count(id) != 0; }
    // Floats, vectors, arrays, textures or buffers hold the ID (the colour set alone does not count).
    bool HasProperty(int32_t id) const;

    // ---- setters (insert the ID when absent)
    // The stored value's place, good until the sheet's floats gain or lose a node.
    float& SetFloatProp(int32_t id, float value) { return m_Floats[id] = value; }
    void SetVectorProp(int32_t id, float x, float y, float z, float w) { m_Vectors[id] = Vector4f(x, y, z, w); }
    void SetColorProp(int32_t id, const ColorRGBAf& color) { m_Vectors[id] = Vector4f(color.r, color.g, color.b, color.a); }
    // A new vector starts as zeros. Components outside 0-3 are ignored.
    void SetVectorComponent(int32_t id, int32_t component, float value);
    // Overwrites in place when the stored array is not shorter, else appends new storage.
    void SetFloatArray(int32_t id, int32_t count, const float* values);
    // Drops the places no array uses any more; offsets change, pointers into the buffer go stale.
    void CompactFloatBuffer();
    void SetComputeBuffer(int32_t id, int32_t handle) { m_ComputeBuffers[id] = handle; }
    void AddColorProperty(int32_t id) { m_ColorProperties.insert(id); }

    // ---- texture slots
    TextureEntry& GetOrCreateTextureEntry(int32_t id);
    void EnsureTextureVectors(int32_t id, TextureEntry& entry);
    void EnsureTextureVectorsFrom(int32_t id, TextureEntry& entry, const TextureEntry* source);
    TexEnv* SetTexture(int32_t id, TexEnvTexture* texture);
    TexEnv* SetTextureWithPlacement(int32_t id, TexEnvTexture* texture, float scaleX, float scaleY, float offsetX,
                                    float offsetY);
    // A device texture that is no texture object (the camera's depth texture); 0 clears the slot.
    void SetTextureByID(int32_t id, TextureID texture, int32_t width, int32_t height, float texelWidth,
                        float texelHeight, float texelScaleX, float texelScaleY);
    void SetTextureScale(int32_t id, float x, float y);
    void SetTextureOffset(int32_t id, float x, float y);
    void SetTextureScaleOffsetComponent(int32_t id, int32_t component, float value);

    // ---- whole sheet
    // This sheet's floats and vectors become a x (1 - t) + b x t, over the IDs of a.
    void Lerp(const PropertySheet& a, const PropertySheet& b, float t);
    int32_t GetMemorySize() const;

    const Floats& GetFloats() const { return m_Floats; }
    const Vectors& GetVectors() const { return m_Vectors; }
    Vectors& GetVectors() { return m_Vectors; }
    Floats& GetFloats() { return m_Floats; }
    const FloatArrays& GetFloatArrays() const { return m_FloatArrays; }
    const TexEnvs& GetTexEnvs() const { return m_TexEnvs; }
    const ColorSet& GetColorProperties() const { return m_ColorProperties; }
    const ComputeBuffers& GetComputeBuffers() const { return m_ComputeBuffers; }
    const dynamic_array<float>& GetFloatBuffer() const { return m_FloatBuffer; }

    // ---- lookups: this sheet, the global sheet, the device's built-ins (tagged IDs), a default
    // The sheet's own values are found inline; the rest of the chain is out of line.
    const float* GetValueProp(int32_t id, int32_t& source) const;
    const Vector4f* GetVectorValueProp(int32_t id, int32_t& source) const;
    // wanted: floats asked for; count: floats delivered.
    const float* GetArrayValueProp(int32_t id, int32_t wanted, int32_t& count, int32_t& source) const;
    // dimension 0-5 (5: any).
    TexEnv* GetTexEnvProp(int32_t id, int32_t dimension, int32_t& source) const;
    // -1 and -1 when no slot holds the ID.
    void GetTextureInfoProp(int32_t id, int32_t& dimension, int32_t& texGen) const;
    const int32_t* GetComputeBufferProp(int32_t id, int32_t& source) const;

private:
    const float* GetValuePropBeyondSheet(int32_t id, int32_t& source) const;
    const Vector4f* GetVectorValuePropBeyondSheet(int32_t id, int32_t& source) const;
    TexEnv* AssignTextureToSlot(int32_t id, TextureEntry& entry, TexEnvTexture* texture);
    void SetTexelSizeFromTexture(TextureEntry& entry, TexEnvTexture* texture);
    void CheckTextureDimension(int32_t id, const TextureEntry& entry, TexEnvTexture* texture);
    static void UpdateScaleOffset(TextureEntry& entry);
    Vector4f* EnsureTextureVector(int32_t id, const char* suffix, const Vector4f& initial);

    std::atomic<int32_t> m_RefCount{1};
    Floats m_Floats;
    Vectors m_Vectors;
    FloatArrays m_FloatArrays;
    dynamic_array<float> m_FloatBuffer; // labelled in the constructors (braces would make it one float)
    TexEnvs m_TexEnvs;
    ColorSet m_ColorProperties;
    ComputeBuffers m_ComputeBuffers;
    bool* m_OwnerChangedFlag = nullptr;
};

// An ordinary ID (not -1, no built-in tag) is looked up in the sheet first.
inline const float* PropertySheet::GetValueProp(int32_t id, int32_t& source) const
{
    if ((uint32_t)id <= 0x3FFFFFFFu)
    {
        Floats::const_iterator i = m_Floats.find(id);
        if (i != m_Floats.end())
        {
            source = kValueSourceSheet;
            return &i->second;
        }
    }
    return GetValuePropBeyondSheet(id, source);
}

inline const Vector4f* PropertySheet::GetVectorValueProp(int32_t id, int32_t& source) const
{
    if ((uint32_t)id <= 0x3FFFFFFFu)
    {
        Vectors::const_iterator i = m_Vectors.find(id);
        if (i != m_Vectors.end())
        {
            source = kValueSourceSheet;
            return &i->second;
        }
    }
    return GetVectorValuePropBeyondSheet(id, source);
}
} // namespace ShaderLang
