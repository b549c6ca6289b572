#include "Runtime/Gfx/ShaderPropertyNames.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/LabelledStlAllocator.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Mutex.h"

const char* const kBuiltinInstanceScaleName = "kavra_Scale";

namespace
{
const char* const kInstanceMatrices[kBuiltinInstanceMatrixCount] = {
    "glstate_matrix_mvp", "glstate_matrix_modelview0", "_Object2World", "_World2Object",
    "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0", "glstate_matrix_texture0",
    "glstate_matrix_texture1", "glstate_matrix_texture2", "glstate_matrix_texture3", "glstate_matrix_texture4",
    "glstate_matrix_texture5", "glstate_matrix_texture6", "glstate_matrix_texture7"};

const char* const kGlobalMatrices[15] = {
    "kavra_MatrixV", "glstate_matrix_projection", "kavra_MatrixVP", "_WorldToCamera", "_CameraToWorld",
    "_World2Shadow", "_World2Shadow1", "_World2Shadow2", "_World2Shadow3", "kavra_LightmapMatrix", "_Projector",
    "_ProjectorDistance", "_ProjectorClip", "_GUIClipTextureMatrix", "_LightMatrix0"};

struct Alias
{
    const char* name;
    int index;
};
const Alias kGlobalMatrixAliases[] = {{"kavra_World2Shadow", 5}, {"kavra_World2Shadow0", 5},
                                      {"kavra_World2Shadow1", 6}, {"kavra_World2Shadow2", 7},
                                      {"kavra_World2Shadow3", 8}};

const char* const kGlobalTextures[kBuiltinGlobalTextureCount] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "lightmap",
    "kavra_Lightmap", "kavra_LightmapInd", "kavra_LightmapThird", "_DitherMaskLOD", "kavra_RandomRotation16"};

struct BuiltinVectorNames
{
    std::string names[101];
    std::string aliases[16];
    int aliasIndex[16];

    BuiltinVectorNames()
    {
        static const char* const groups[4] = {"kavra_LightColor", "kavra_LightPosition", "kavra_SpotDirection",
                                              "kavra_LightAtten"};
        for (int g = 0; g < 4; ++g)
            for (int i = 0; i < 8; ++i)
                names[g * 8 + i] = std::string(groups[g]) + std::to_string(i);
        static const char* const fixed[] = {
            "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0", "_WorldSpaceCameraPos",
            "_ProjectionParams", "_ScreenParams", "_ZBufferParams", "_LightPositionRange", "kavra_Ambient",
            "kavra_LightmapFade", "_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3",
            "_LightShadowData", "kavra_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar",
            "kavra_ShadowSplitSpheres0", "kavra_ShadowSplitSpheres1", "kavra_ShadowSplitSpheres2",
            "kavra_ShadowSplitSpheres3", "kavra_ShadowSplitSqRadii", "kavra_ShadowFadeCenterAndType", "kavra_SHAr",
            "kavra_SHAg", "kavra_SHAb", "kavra_SHBr", "kavra_SHBg", "kavra_SHBb", "kavra_SHC", "_Time", "_SinTime",
            "_CosTime", "_PiTime", "kavra_DeltaTime", "kavra_4LightPosX0", "kavra_4LightPosY0", "kavra_4LightPosZ0",
            "kavra_4LightAtten0", "kavra_LightmapST", "kavra_FogStart", "kavra_FogEnd", "kavra_FogDensity",
            "kavra_FogColor", "kavra_ColorSpaceGrey", "kavra_NPOTScale", "kavra_CameraWorldClipPlanes0",
            "kavra_CameraWorldClipPlanes1", "kavra_CameraWorldClipPlanes2", "kavra_CameraWorldClipPlanes3",
            "kavra_CameraWorldClipPlanes4", "kavra_CameraWorldClipPlanes5", "white_TexelSize", "black_TexelSize",
            "red_TexelSize", "gray_TexelSize", "grey_TexelSize", "grayscaleRamp_TexelSize",
            "greyscaleRamp_TexelSize", "bump_TexelSize", "lightmap_TexelSize", "kavra_Lightmap_TexelSize",
            "kavra_LightmapInd_TexelSize", "kavra_LightmapThird_TexelSize", "_LightTextureB0_TexelSize",
            "_GUIClipTexture_TexelSize", "_DitherMaskLOD_TexelSize", "kavra_RandomRotation16_TexelSize"};
        static_assert(sizeof(fixed) / sizeof(fixed[0]) == 101 - 32, "69 named global vectors");
        for (int i = 0; i < 69; ++i)
            names[32 + i] = fixed[i];
        static const char* const aliasGroups[4] = {"diffuse", "position", "attenuation", "spotDirection"};
        static const int aliasBase[4] = {0, 8, 24, 16};
        for (int g = 0; g < 4; ++g)
            for (int i = 0; i < 4; ++i)
            {
                aliases[g * 4 + i] = "glstate_light" + std::to_string(i) + "_" + aliasGroups[g];
                aliasIndex[g * 4 + i] = aliasBase[g] + i;
            }
    }
};

const BuiltinVectorNames& GetBuiltinVectorNames()
{
    static const BuiltinVectorNames* names = new BuiltinVectorNames();
    return *names;
}

template <size_t N>
int FindIn(const char* const (&list)[N], const char* name)
{
    for (size_t i = 0; i < N; ++i)
        if (strcmp(list[i], name) == 0)
            return (int)i;
    return -1;
}

typedef std::basic_string<char, std::char_traits<char>, LabelledStlAllocator<char, kMemShader>> NameString;
typedef std::map<NameString, int32_t, std::less<NameString>,
                 LabelledStlAllocator<std::pair<const NameString, int32_t>, kMemShader>>
    NameToIDMap;

// Shaders are parsed on loading threads too, so the registry is locked.
struct PropertyNameRegistry
{
    Mutex mutex;
    NameToIDMap nameToID;
    dynamic_array<const char*> idToName{kMemShader}; // points into the map's keys, which never move
};

PropertyNameRegistry& GetRegistry()
{
    // Never destroyed: names may be asked for during static teardown.
    static PropertyNameRegistry* registry = KAVRA_NEW(PropertyNameRegistry, kMemShader)();
    return *registry;
}
} // namespace

int FindBuiltinInstanceMatrix(const char* name)
{
    return name != nullptr ? FindIn(kInstanceMatrices, name) : -1;
}

int FindBuiltinGlobalVector(const char* name)
{
    if (name == nullptr)
        return -1;
    const BuiltinVectorNames& names = GetBuiltinVectorNames();
    for (int i = 0; i < 101; ++i)
        if (names.names[i] == name)
            return i;
    for (int i = 0; i < 16; ++i)
        if (names.aliases[i] == name)
            return names.aliasIndex[i];
    return -1;
}

int FindBuiltinGlobalMatrix(const char* name)
{
    if (name == nullptr)
        return -1;
    const int index = FindIn(kGlobalMatrices, name);
    if (index >= 0)
        return index;
    for (const Alias& alias : kGlobalMatrixAliases)
        if (strcmp(alias.name, name) == 0)
            return alias.index;
    return -1;
}

int FindBuiltinGlobalTexture(const char* name)
{
    return name != nullptr ? FindIn(kGlobalTextures, name) : -1;
}

int32_t RegisterShaderPropertyName(const char* name)
{
    if (name == nullptr)
        name = "";
    int index = FindBuiltinGlobalVector(name);
    if (index >= 0)
        return (int32_t)(kShaderPropBuiltinVector | (uint32_t)index);
    if ((index = FindBuiltinGlobalMatrix(name)) >= 0)
        return (int32_t)(kShaderPropBuiltinMatrix | (uint32_t)index);
    if ((index = FindBuiltinGlobalTexture(name)) >= 0)
        return (int32_t)(kShaderPropBuiltinTexture | (uint32_t)index);
    PropertyNameRegistry& registry = GetRegistry();
    MutexAutoLock lock(registry.mutex);
    NameToIDMap::iterator i = registry.nameToID.find(NameString(name));
    if (i != registry.nameToID.end())
        return i->second;
    const int32_t id = (int32_t)registry.idToName.size();
    i = registry.nameToID.emplace(NameString(name), id).first;
    registry.idToName.push_back(i->first.c_str());
    return id;
}

const char* GetShaderPropertyNameText(int32_t id)
{
    if (IsBuiltinShaderProperty(id))
    {
        const uint32_t index = (uint32_t)id & kShaderPropIndexMask;
        switch ((uint32_t)id & kShaderPropBuiltinMask)
        {
            case kShaderPropBuiltinVector: return index < 101 ? GetBuiltinVectorNames().names[index].c_str() : "";
            case kShaderPropBuiltinMatrix: return index < 15 ? kGlobalMatrices[index] : "";
            default: return index < kBuiltinGlobalTextureCount ? kGlobalTextures[index] : "";
        }
    }
    PropertyNameRegistry& registry = GetRegistry();
    MutexAutoLock lock(registry.mutex);
    if (id < 0 || (size_t)id >= registry.idToName.size())
        return "";
    return registry.idToName[id];
}

void VisitShaderPropertyNames(ShaderPropertyNameVisitor* visit, void* userData)
{
    PropertyNameRegistry& registry = GetRegistry();
    int32_t count;
    {
        MutexAutoLock lock(registry.mutex);
        count = (int32_t)registry.idToName.size();
    }
    // Unlocked while visiting so the visitor may use the registry; the first count entries never change.
    for (int32_t id = 0; id < count; ++id)
    {
        const char* name;
        {
            MutexAutoLock lock(registry.mutex);
            name = registry.idToName[id];
        }
        visit(name, id, userData);
    }
}

int32_t GetShaderPropertyNameCount()
{
    PropertyNameRegistry& registry = GetRegistry();
    MutexAutoLock lock(registry.mutex);
    return (int32_t)registry.idToName.size();
}
