#pragma once
// A material whose textures the procedural-texture kit generates at run time from a graph (the
// prototype) of a package: the package reference, the graph's inputs with their values, the output
// textures, the generation settings, and the run-time state shared with the generation service,
// the generation steps and the linker.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ProceduralKit/ProceduralKit.h"
#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"

class Image;

struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    std::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
    }
};

// Input flags.
enum SubstanceInputFlags : uint32_t
{
    kSubstanceInputNoHint = 0x01,
    kSubstanceInputChanged = 0x02,
    kSubstanceInputCached = 0x04,
    kSubstanceInputSendAgain = 0x08,
    kSubstanceInputClamp = 0x10,
};

struct SubstanceInput
{
    std::string name;
    std::string label;
    std::string group;
    int32_t type = 1; // script type: 7 enumeration, 8 texture
    SubstanceValue value;
    int32_t internalType = 0; // the kit's value type
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    uint32_t linkedIdentifier = 0; // not stored
    float minimum = -3.4028235e38f;
    float maximum = 3.4028235e38f;
    float step = 0;
    uint32_t flags = kSubstanceInputSendAgain;
    std::set<uint32_t> alteredTexturesUID;
    std::vector<SubstanceEnumItem> enumValues;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(label, "label");
        transfer.Transfer(group, "group");
        transfer.Transfer(type, "type");
        transfer.Transfer(value, "value");
        transfer.Transfer(internalType, "internalType");
        transfer.Transfer(internalIndex, "internalIndex");
        transfer.Transfer(internalIdentifier, "internalIdentifier");
        transfer.Transfer(minimum, "minimum");
        transfer.Transfer(maximum, "maximum");
        transfer.Transfer(step, "step");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
        transfer.Transfer(enumValues, "enumValues");
        // Cached kit state does not survive loading: everything is sent at the first generation.
        if (transfer.IsReading())
            flags = (flags | kSubstanceInputSendAgain) & ~(uint32_t)kSubstanceInputCached;
    }
};

struct Hash128
{
    uint8_t bytes[16] = {};

    static const char* GetTypeString() { return "Hash128"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]", "bytes[1]", "bytes[2]", "bytes[3]", "bytes[4]", "bytes[5]",
                                               "bytes[6]", "bytes[7]", "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
};

// One image input's pixels as handed to the kit.
struct TextureInputSlot
{
    Texture2D* source = nullptr;
    Image* image = nullptr;
    SubstanceTextureInput* descriptor = nullptr;
    uint16_t* buffer = nullptr; // 16-bit formats only
    SubstanceTextureInputRequest request{}; // what the descriptor was last made for
};

// The linked assembly and kit handle shared by the materials linked in one batch.
struct LinkedSubstanceData
{
    const uint8_t* data = nullptr;
    bool privateCopy = false; // else the package's stored copy
    SubstanceHandle* handle = nullptr;
    int32_t workingBudgetLevel = 0;
    int32_t requestedCacheSize = 4;
    int32_t referenceCount = 0;
};

// Material flags.
enum ProceduralMaterialFlags : uint32_t
{
    kProceduralLegacyLoading = 0x0001,
    kProceduralAnimated = 0x0004,
    kProceduralClone = 0x0008,
    kProceduralFixedSizeAndSeed = 0x0020,
    kProceduralGenerateAfterLinking = 0x0040,
    kProceduralKeepLinkedData = 0x0080,
    kProceduralUnusable = 0x0800,
    kProceduralReadable = 0x1000,
};

// Loading behaviours.
enum ProceduralLoadingBehavior : int32_t
{
    kProceduralLoadNothing = 0,
    kProceduralLoadGenerate = 1,
    kProceduralLoadOnAwake = 2,
    kProceduralLoadBaked = 3,
    kProceduralLoadCache = 4,
};

// A stored float truncated toward zero, saturated to the int32 range (NaN gives 0): stored values
// come from files.
inline int32_t TruncateToInt32(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return (-2147483647 - 1);
    return (int32_t)value;
}

// The input lock: every read and write of input values and image-input sources.
Mutex& SubstanceInputLock();

class ProceduralMaterial : public Material
{
    KAVRA_DECLARE_OBJECT_CLASS(ProceduralMaterial, Material)
    KAVRA_DECLARE_SERIALIZE(ProceduralMaterial)

public:
    ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;

    void PostLoad(int32_t mode) override;
    void PostLoadThreaded() override;

    // Resolves the package, the image sources and the output textures; failures flag unusable.
    void ResolveReferences(bool threaded);
    // A per-renderer copy: shares the textures until Reinitialize duplicates them.
    static ProceduralMaterial* Clone(ProceduralMaterial& source);

    // ---- properties by name
    bool HasProceduralProperty(const std::string& name);
    bool GetProceduralBoolean(const std::string& name);
    float GetProceduralFloat(const std::string& name);
    void GetProceduralVector(const std::string& name, float out[4]);
    void GetProceduralColor(const std::string& name, float out[4]) { GetProceduralVector(name, out); }
    int32_t GetProceduralEnum(const std::string& name);
    Texture2D* GetProceduralTexture(const std::string& name);
    void SetProceduralVector(const std::string& name, const float value[4]);
    void SetProceduralColor(const std::string& name, const float value[4]) { SetProceduralVector(name, value); }
    void SetProceduralFloat(const std::string& name, float f);
    void SetProceduralBoolean(const std::string& name, bool b);
    void SetProceduralEnum(const std::string& name, int32_t index);
    void SetProceduralTexture(const std::string& name, Texture2D* texture);
    void CacheProceduralProperty(const std::string& name, bool on);
    bool IsProceduralPropertyCached(const std::string& name);
    void ClearCache();
    SubstanceInput* FindSubstanceInput(const std::string& name);
    // The one place a posted value reaches an input (clamped first).
    void SetSubstanceInputValue(const std::string& name, const SubstanceValue& value);
    static void ClampValue(const SubstanceInput& input, SubstanceValue& value);
    void SetOutputSize(int32_t width, int32_t height);
    std::vector<std::string> GetSubstanceInputNames() const;

    // ---- settings
    static int32_t GetSubstanceProcessorUsage();
    static void SetSubstanceProcessorUsage(int32_t usage);
    static void StopRebuilds();
    bool IsProcessing();
    static bool IsSupported() { return true; }
    void SetProceduralCacheSize(int32_t size);
    int32_t GetProceduralCacheSize() const;

    // ---- generation (main thread)
    void RebuildTextures();
    bool RebuildTexturesImmediately();
    void Reinitialize();
    void UpdateAnimation(float time);
    static void ReloadAll(bool unload, bool reload);

    // ---- generation (worker)
    bool StartGeneration(std::map<ProceduralTexture*, SubstanceTexture>& outputs);
    void ApplyInputs(bool& changed, bool hintPass, std::set<uint32_t>& altered);
    void ApplyOutputs(bool& changed, bool hintPass, std::set<uint32_t>& altered, const std::set<uint32_t>& cached);
    void ApplyTextureInput(uint32_t inputIndex, const SubstanceTextureInputRequest& request);

    // ---- linking
    void ReleaseLinkedData();

    // ---- output cache and presets
    bool LoadOutputsFromCache(std::set<uint32_t>& loadedKeys);
    void SaveOutputsToCache(const std::map<ProceduralTexture*, SubstanceTexture>& outputs,
                            const std::set<uint32_t>& loadedKeys);
    std::string GetCacheFolder();
    bool WriteCacheFile(std::string& path, const std::string& folder, ProceduralTexture& texture,
                        const SubstanceTexture& result);
    bool ReadCacheFile(std::string& path, std::map<ProceduralTexture*, SubstanceTexture>& outputs,
                       const std::string& folder, ProceduralTexture& texture);
    std::string GetPreset();
    bool SetPreset(const std::string& text);

    // ---- fields
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    bool IsUnusable() const { return (m_Flags & kProceduralUnusable) != 0; }
    void MarkUnusable() { m_Flags |= kProceduralUnusable; }
    int32_t GetLoadingBehavior() const { return m_LoadingBehavior; }
    void SetLoadingBehavior(int32_t behavior) { m_LoadingBehavior = behavior; }
    int32_t GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int32_t rate) { m_AnimationUpdateRate = rate; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    const std::string& GetPrototypeName() const { return m_PrototypeName; }
    void SetPrototypeName(const std::string& name) { m_PrototypeName = name; }
    PPtr<SubstanceArchive> GetPackagePPtr() const { return m_SubstancePackage; }
    void SetPackagePPtr(PPtr<SubstanceArchive> package) { m_SubstancePackage = package; }
    SubstanceArchive* GetPackage() const { return m_Package; }
    // A package or output texture going away: the material stops pointing at it.
    void ForgetPackagePointer(SubstanceArchive* package)
    {
        if (m_Package == package)
            m_Package = nullptr;
    }
    void ForgetTexturePointer(ProceduralTexture* texture);
    std::vector<PPtr<ProceduralTexture>>& GetTextureReferences() { return m_Textures; }
    const std::vector<ProceduralTexture*>& GetTextures() const { return m_TexturePointers; }
    std::vector<SubstanceInput>& GetInputs() { return m_Inputs; }
    const std::vector<TextureInputSlot>& GetTextureInputSlots() const { return m_TextureInputs; }
    Hash128& GetHash() { return m_Hash; }
    LinkedSubstanceData* GetLinkedData() const { return m_LinkedData; }
    void SetLinkedData(LinkedSubstanceData* data) { m_LinkedData = data; }
    SubstanceHandle* GetKitHandle() const { return m_LinkedData != nullptr ? m_LinkedData->handle : nullptr; }
    int32_t GetLoadBatch() const { return m_LoadBatch; }

private:
    void FreeTextureInputSlots();

    PPtr<SubstanceArchive> m_SubstancePackage;
    SubstanceArchive* m_Package = nullptr;
    LinkedSubstanceData* m_LinkedData = nullptr;
    std::string m_PrototypeName;
    int32_t m_Width = 9;
    int32_t m_Height = 9;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    std::vector<ProceduralTexture*> m_TexturePointers;
    std::vector<SubstanceInput> m_Inputs;
    Hash128 m_Hash;
    std::vector<TextureInputSlot> m_TextureInputs;
    int32_t m_AnimationUpdateRate = 42;
    float m_LastTime = 0;
    uint32_t m_Flags = 0;
    int32_t m_LoadingBehavior = kProceduralLoadGenerate;
    int32_t m_LoadBatch = 0;
};

// The kit pixel format an image input asks for -> the image format and whether a 16-bit buffer
// is used; false for formats the engine cannot hand over.
bool GetTextureInputFormat(uint32_t kitFormat, int32_t& imageFormat, bool& sixteenBit);
// A procedural texture's Format (0 compressed, else raw) -> DXT5 or RGBA32.
int32_t GetProceduralTextureFormat(int32_t format);
// The number of value components of a kit input type (0 for images and types without values).
int32_t GetSubstanceComponentCount(int32_t internalType);
