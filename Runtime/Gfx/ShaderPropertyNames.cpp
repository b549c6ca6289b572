/*
 * Maps shader property names to integer IDs and back. A built-in name gets an ID made of its
 * kind's bits and its number in one of three tables (vectors, matrices, textures); other names get
 * consecutive numbers from a counter. The tables, the name map and the counter share one registry
 * behind one mutex, and the first registration creates the map and makes sure the tables exist.
 * Name pointers handed out from the tables or the map stay valid only until the matching clean-up.
 */
#include "Runtime/Gfx/ShaderPropertyNames.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/LabelledStlAllocator.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Foundation/Mutex.h"
#include "Runtime/Gfx/GfxDeviceTypes.h"

const char* const kBuiltinInstanceScaleName = "kavra_Scale";

namespace
{
// Returned for the ID -1 and for IDs that have no name.
const char kNotInitialized[] = "<noninit>";

// The position in this list is the number FindBuiltinInstanceMatrix returns. None of these names
// is in the tables below, so registering one gives it an ordinary ID.
const char* const kInstanceMatrices[kBuiltinInstanceMatrixCount] = {
    "glstate_matrix_mvp", "glstate_matrix_modelview0", "_Object2World", "_World2Object",
    "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0", "glstate_matrix_texture0",
    "glstate_matrix_texture1", "glstate_matrix_texture2", "glstate_matrix_texture3", "glstate_matrix_texture4",
    "glstate_matrix_texture5", "glstate_matrix_texture6", "glstate_matrix_texture7"};

// The position is the matrix's number and must follow the order of the built-in matrix codes; the
// assertion further down checks the count, not the order.
const char* const kMatrixNames[] = {
    "kavra_MatrixV", "glstate_matrix_projection", "kavra_MatrixVP", "_WorldToCamera", "_CameraToWorld",
    "_World2Shadow", "_World2Shadow1", "_World2Shadow2", "_World2Shadow3", "kavra_LightmapMatrix", "_Projector",
    "_ProjectorDistance", "_ProjectorClip", "_GUIClipTextureMatrix", "_LightMatrix0"};

struct MatrixAlias
{
    const char* name;
    int number;
};
// Further names for numbers 5 to 8 of the list above: kavra_World2Shadow0 finds 5, but asking for
// the name of 5 gives _World2Shadow.
const MatrixAlias kMatrixAliases[] = {{"kavra_World2Shadow", 5}, {"kavra_World2Shadow0", 5}, {"kavra_World2Shadow1", 6},
                                {"kavra_World2Shadow2", 7}, {"kavra_World2Shadow3", 8}};

const char* const kTexEnvNames[] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "lightmap",
    "kavra_Lightmap", "kavra_LightmapInd", "kavra_LightmapThird", "_DitherMaskLOD", "kavra_RandomRotation16"};

// Vectors 0-31: four groups of eight per-light values, named with the light's number.
const char* const kVectorGroups[4] = {"kavra_LightColor", "kavra_LightPosition", "kavra_SpotDirection",
                                      "kavra_LightAtten"};
// Numbering goes on after the 32 light values, so the first name here is vector 32.
const char* const kVectorNames[] = {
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
    "red_TexelSize", "gray_TexelSize", "grey_TexelSize", "grayscaleRamp_TexelSize", "greyscaleRamp_TexelSize",
    "bump_TexelSize", "lightmap_TexelSize", "kavra_Lightmap_TexelSize", "kavra_LightmapInd_TexelSize",
    "kavra_LightmapThird_TexelSize", "_LightTextureB0_TexelSize", "_GUIClipTexture_TexelSize",
    "_DitherMaskLOD_TexelSize", "kavra_RandomRotation16_TexelSize"};
static_assert(std::size(kMatrixNames) == kBuiltinMatrixCount, "one name per built-in matrix");
static_assert(std::size(kTexEnvNames) == kBuiltinTexEnvParamCount, "one name per built-in texture");
static_assert(std::size(kVectorNames) == kBuiltinVectorCount - 32, "one name per built-in vector after the lights'");
// The fixed-function names of the first four lights' values.
const char* const kVectorAliasGroups[4] = {"diffuse", "position", "attenuation", "spotDirection"};
// The number of light 0 in each group, in the order of kVectorAliasGroups, which differs from that
// of kVectorGroups: attenuation comes before spot direction here.
const int kVectorAliasBase[4] = {kBuiltinVectorLightColor0, kBuiltinVectorLightPosition0,
                                 kBuiltinVectorLightAttenuation0, kBuiltinVectorSpotDirection0};

typedef std::basic_string<char, std::char_traits<char>, LabelledStlAllocator<char, kMemGfxDevice>> TableString;

template<class T>
using TableVector = std::vector<T, LabelledStlAllocator<T, kMemGfxDevice>>;

// One kind's names: by number, more names for some numbers, and all of them sorted by bytes.
class BuiltinNameTable
{
public:
    void AddName(const TableString& name) { m_Names.push_back(name); }
    void AddAlias(const TableString& name, int number) { m_Aliases.push_back(Alias{name, number}); }
    // After the last name: the sorted lookup, pointing into the strings above (which stay put now).
    void Finish()
    {
        // Entries hold pointers into the strings of the two vectors. Adding a name after this
        // could move those strings and leave the pointers dangling, and the new name would not be
        // found either.
        m_Sorted.reserve(m_Names.size() + m_Aliases.size());
        for (size_t i = 0; i < m_Names.size(); ++i)
            m_Sorted.push_back(Entry{m_Names[i].c_str(), (int)i});
        for (const Alias& alias : m_Aliases)
            m_Sorted.push_back(Entry{alias.name.c_str(), alias.number});
        std::sort(m_Sorted.begin(), m_Sorted.end(), [](const Entry& a, const Entry& b) { return strcmp(a.name, b.name) < 0; });
    }
    bool Lookup(const char* name, int& number) const
    {
        // lower_bound returns the first entry not less than name, which may be a different name or
        // the end, so both are tested before the number is used.
        TableVector<Entry>::const_iterator e = std::lower_bound(
            m_Sorted.begin(), m_Sorted.end(), name, [](const Entry& a, const char* n) { return strcmp(a.name, n) < 0; });
        if (e == m_Sorted.end() || strcmp(e->name, name) != 0)
            return false;
        number = e->number;
        return true;
    }
    const char* GetName(int number) const
    {
        // Aliases are not reachable by number: a number gives its main name only.
        return number >= 0 && (size_t)number < m_Names.size() ? m_Names[number].c_str() : nullptr;
    }

private:
    struct Alias
    {
        TableString name;
        int number;
    };
    struct Entry
    {
        const char* name;
        int number;
    };
    TableVector<TableString> m_Names;
    TableVector<Alias> m_Aliases;
    TableVector<Entry> m_Sorted;
};

struct BuiltinNameTables
{
    BuiltinNameTable vectors, matrices, texEnvs;
};

// Names are kept as private NUL-terminated copies, ordered by bytes.
struct NameLess
{
    // Without this the map would compare the pointers' addresses, and equal names at different
    // addresses would count as different.
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};
typedef std::map<const char*, int32_t, NameLess, LabelledStlAllocator<std::pair<const char* const, int32_t>, kMemShader>>
    NameToIDMap;

struct PropertyNameRegistry
{
    // Has to allow the thread holding it to lock it again: RegisterShaderPropertyName and
    // CleanupShaderPropertyNames call functions that take it while they hold it.
    Mutex mutex;
    NameToIDMap* names = nullptr;         // made by the first registration, freed by clean-up
    BuiltinNameTables* builtins = nullptr; // the device's tables
    int32_t nextID = 0;                    // never reset: IDs are not reused
};

PropertyNameRegistry& GetRegistry()
{
    // Never destroyed: names may be asked for during static teardown, and static initialisers
    // register names before the engine starts.
    static PropertyNameRegistry* registry = KAVRA_NEW(PropertyNameRegistry, kMemShader)();
    return *registry;
}

// The member pointer picks one of the three tables, so one function does the locking and null
// tests for all kinds. When nothing is found, number keeps its old value.
bool LookupBuiltin(BuiltinNameTable BuiltinNameTables::*table, const char* name, int& number)
{
    if (name == nullptr)
        return false;
    PropertyNameRegistry& registry = GetRegistry();
    MutexAutoLock lock(registry.mutex);
    return registry.builtins != nullptr && (registry.builtins->*table).Lookup(name, number);
}

// The lock ends on return while the pointer still refers to the table's string, so the caller must
// not use it after CleanupBuiltinShaderParamNames.
const char* BuiltinName(BuiltinNameTable BuiltinNameTables::*table, int number)
{
    PropertyNameRegistry& registry = GetRegistry();
    MutexAutoLock lock(registry.mutex);
    return registry.builtins != nullptr ? (registry.builtins->*table).GetName(number) : nullptr;
}
} // namespace

void InitializeBuiltinShaderParamNames()
{
    PropertyNameRegistry& registry = GetRegistry();
    MutexAutoLock lock(registry.mutex);
    // Calls after the first do nothing, so start-up and the first registration may both call this
    // in either order.
    if (registry.builtins != nullptr)
        return;
    BuiltinNameTables* tables = KAVRA_NEW(BuiltinNameTables, kMemGfxDevice)();

    // The group is the outer loop, so a group's lights get adjacent numbers: with eight lights,
    // kavra_LightPosition2 becomes 1 x 8 + 2 = 10. The light's number is a single character, which
    // works for up to ten lights.
    for (int g = 0; g < 4; ++g)
        for (int i = 0; i < kMaxSupportedVertexLights; ++i)
            tables->vectors.AddName(TableString(kVectorGroups[g]) + (char)('0' + i));
    for (const char* name : kVectorNames)
        tables->vectors.AddName(TableString(name));
    for (int g = 0; g < 4; ++g)
        for (int i = 0; i < 4; ++i)
        {
            // Builds names such as glstate_light2_position, which stands for the number of light
            // 0's position plus 2.
            TableString alias("glstate_light");
            alias += (char)('0' + i);
            alias += '_';
            alias += kVectorAliasGroups[g];
            tables->vectors.AddAlias(alias, kVectorAliasBase[g] + i);
        }
    tables->vectors.Finish();

    for (const char* name : kMatrixNames)
        tables->matrices.AddName(TableString(name));
    for (const MatrixAlias& alias : kMatrixAliases)
        tables->matrices.AddAlias(TableString(alias.name), alias.number);
    tables->matrices.Finish();

    for (const char* name : kTexEnvNames)
        tables->texEnvs.AddName(TableString(name));
    tables->texEnvs.Finish();

    registry.builtins = tables;
}

void CleanupBuiltinShaderParamNames()
{
    PropertyNameRegistry& registry = GetRegistry();
    MutexAutoLock lock(registry.mutex);
    if (registry.builtins != nullptr)
        KAVRA_DELETE(registry.builtins, kMemGfxDevice);
}

bool IsBuiltinVectorParam(const char* name, int& number)
{
    return LookupBuiltin(&BuiltinNameTables::vectors, name, number);
}

bool IsBuiltinMatrixParam(const char* name, int& number)
{
    return LookupBuiltin(&BuiltinNameTables::matrices, name, number);
}

bool IsBuiltinTexEnvParam(const char* name, int& number)
{
    return LookupBuiltin(&BuiltinNameTables::texEnvs, name, number);
}

const char* GetBuiltinVectorParamName(int number)
{
    return BuiltinName(&BuiltinNameTables::vectors, number);
}

const char* GetBuiltinMatrixParamName(int number)
{
    return BuiltinName(&BuiltinNameTables::matrices, number);
}

const char* GetBuiltinTexEnvParamName(int number)
{
    return BuiltinName(&BuiltinNameTables::texEnvs, number);
}

int FindBuiltinInstanceMatrix(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < kBuiltinInstanceMatrixCount; ++i)
        if (strcmp(kInstanceMatrices[i], name) == 0)
            return i;
    return -1;
}

// Returns the same ID for the same name until the names are cleaned up. The whole search and
// insertion run under the lock, so two threads registering one new name cannot give it two IDs.
// Null is treated as the empty name.
int32_t RegisterShaderPropertyName(const char* name)
{
    if (name == nullptr)
        name = "";
    PropertyNameRegistry& registry = GetRegistry();
    MutexAutoLock lock(registry.mutex);
    if (registry.names == nullptr)
    {
        // The tables must exist before the first name is classified; otherwise a built-in name
        // would get an ordinary ID, and the map would keep it.
        InitializeBuiltinShaderParamNames();
        registry.names = KAVRA_NEW(NameToIDMap, kMemShader)();
    }
    NameToIDMap::iterator found = registry.names->find(name);
    if (found != registry.names->end())
        return found->second;

    int32_t id;
    int number;
    // An alias gets the same ID as the main name, because both find the same number. The map then
    // holds two names with one ID.
    if (IsBuiltinVectorParam(name, number))
        id = (int32_t)(kShaderPropBuiltinVector | (uint32_t)number);
    else if (IsBuiltinMatrixParam(name, number))
        id = (int32_t)(kShaderPropBuiltinMatrix | (uint32_t)number);
    else if (IsBuiltinTexEnvParam(name, number))
        id = (int32_t)(kShaderPropBuiltinTexture | (uint32_t)number);
    else
        id = registry.nextID++;

    const size_t size = strlen(name) + 1;
    char* copy = static_cast<char*>(KAVRA_MALLOC(kMemShader, size));
    // The map keeps only the pointer, so the key has to be a copy that outlives the caller's
    // string. CleanupShaderPropertyNames frees it.
    memcpy(copy, name, size);
    // The search above found no equal name, so this inserts and the map takes over the copy.
    registry.names->emplace(copy, id);
    return id;
}

const char* GetShaderPropertyNameText(int32_t id)
{
    // -1 has all bits set, so it is answered before any bits are read as a kind and a number.
    if (id == -1)
        return kNotInitialized;
    const char* name = nullptr;
    if (IsBuiltinShaderProperty(id))
    {
        // Built-in IDs are decoded instead of searched for, so the name of an ID that came from an
        // alias is the main name: kavra_World2Shadow0 reads back as _World2Shadow.
        const int number = (int)((uint32_t)id & kShaderPropIndexMask);
        switch ((uint32_t)id & kShaderPropBuiltinMask)
        {
            case kShaderPropBuiltinVector: name = GetBuiltinVectorParamName(number); break;
            case kShaderPropBuiltinMatrix: name = GetBuiltinMatrixParamName(number); break;
            default: name = GetBuiltinTexEnvParamName(number); break;
        }
        return name != nullptr ? name : kNotInitialized;
    }
    PropertyNameRegistry& registry = GetRegistry();
    MutexAutoLock lock(registry.mutex);
    if (registry.names == nullptr)
        return kNotInitialized;
    // Only messages and set-up ask for names, so no reverse index is kept.
    for (const NameToIDMap::value_type& entry : *registry.names)
        if (entry.second == id)
            return entry.first;
    return kNotInitialized;
}

uint32_t GetShaderPropertyNameHash(const char* name)
{
    if (name == nullptr)
        return 0;
    // Keeps the low 28 bits of the CRC-32: the text 123456789 has the CRC 0xCBF43926 and so the
    // hash 0x0BF43926.
    return (uint32_t)crc32_z(0, reinterpret_cast<const Bytef*>(name), strlen(name)) & 0x0FFFFFFFu;
}

// Hashes every registered name on each call, so the cost grows with the number of names. Names
// never registered are not found, built-in ones included, and give -1.
int32_t FindShaderPropertyNameByHash(uint32_t hash)
{
    PropertyNameRegistry& registry = GetRegistry();
    MutexAutoLock lock(registry.mutex);
    if (registry.names == nullptr)
        return -1;
    int32_t id = -1;
    // The loop does not stop at a match: if several names share the hash, the last one in byte
    // order wins.
    for (const NameToIDMap::value_type& entry : *registry.names)
        if (GetShaderPropertyNameHash(entry.first) == hash)
            id = entry.second;
    return id;
}

void CleanupShaderPropertyNames()
{
    PropertyNameRegistry& registry = GetRegistry();
    MutexAutoLock lock(registry.mutex);
    if (registry.names != nullptr)
    {
        // The keys are freed while the map can still be walked. Until the map is deleted nothing
        // may search it, as a search would compare freed strings.
        for (const NameToIDMap::value_type& entry : *registry.names)
            KAVRA_FREE(kMemShader, const_cast<char*>(entry.first));
        KAVRA_DELETE(registry.names, kMemShader);
    }
    // The counter is left alone: if IDs 0 to 41 were given out before, the next new ordinary name
    // gets 42, so an old ID cannot come to mean another name.
    CleanupBuiltinShaderParamNames();
}
