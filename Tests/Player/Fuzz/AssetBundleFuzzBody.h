#pragma once
// What the asset-bundle fuzz target runs on one input, shared with the corpus replay test: the
// input written to a bundle file and loaded through the player's loader (header, directory, the
// files opened in place, the bundle object read); a loaded bundle is looked up through and
// unloaded with its objects. A refused input must leave none of its files registered.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Objects/EngineInitialization.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Player/AssetBundleLoading.h"
#include "Runtime/Player/SettingsModule.h"
#include "Runtime/Player/WebStreamHeader.h"
#include "Runtime/Serialization/AssetFileManager.h"

namespace AssetBundleFuzz
{
inline void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

struct State
{
    std::string path;
    bool quiet = true;
};

inline State& GetState()
{
    static State state;
    return state;
}

inline bool QuietConsole(int, const char*, va_list)
{
    return !GetState().quiet;
}

// The scratch file the inputs are written to, in a fresh folder.
inline const std::string& ScratchPath()
{
    State& state = GetState();
    if (state.path.empty())
    {
        const char* tmp = getenv("TMPDIR");
        std::string folder = std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/kavra-bundle-fuzz-XXXXXX";
        if (mkdtemp(folder.data()) != nullptr)
            state.path = folder + "/input.bundle";
    }
    return state.path;
}

// Once per process for the fuzz target: the settings module (with the bundle class), the object
// model and the asset files.
inline void Initialize(bool quiet)
{
    GetState().quiet = quiet;
    SetConsoleHook(&QuietConsole);
    RegisterModule_Settings();
    InitializeObjectModel();
    if (GetAssetFileManagerPtr() == nullptr)
        CreateAssetFileManager();
}

inline Object* MatchAny(Object& asset, void*)
{
    return &asset;
}

// The names the input's directory would register, as far as it reads.
inline std::vector<std::string> ListedNames(const uint8_t* data, size_t size)
{
    std::vector<std::string> names;
    WebStreamHeader header;
    if (ParseWebStreamHeader(header, data, data + size) != kWebStreamParsed || header.headerSize >= size)
        return names;
    std::vector<AssetBundleFileEntry> entries;
    ParseAssetBundleDirectory(entries, data + header.headerSize, data + size, header.headerSize, size);
    for (const AssetBundleFileEntry& entry : entries)
        names.push_back(entry.name);
    return names;
}

// Returns whether a bundle loaded.
inline bool RunInput(const uint8_t* data, size_t size)
{
    const std::string& path = ScratchPath();
    Check(!path.empty());
    Check(WriteBytesToFile(data, int64_t(size), path));
    dynamic_array<int32_t> before(kMemTempAlloc);
    Object::FindAllDerivedObjects(ClassID_Object, &before, false);
    const std::set<int32_t> existing(before.begin(), before.end());

    AssetBundle* bundle = LoadAssetBundleFromFile(path);
    const bool loaded = bundle != nullptr;
    if (bundle != nullptr)
    {
        Check(bundle->GetBundleFileList() != nullptr && !bundle->GetBundleFileList()->empty());
        const std::vector<AssetBundleFileEntry> files = *bundle->GetBundleFileList();
        for (const AssetBundleFileEntry& file : files)
            Check(GetAssetFileManager().IsStreamLoaded(file.name));
        std::vector<Object*> all;
        bundle->LoadAllOfType(&MatchAny, nullptr, all);
        bundle->GetMainAsset();
        for (const AssetBundle::Entry& entry : std::vector<AssetBundle::Entry>(bundle->AllEntries().first,
                                                                              bundle->AllEntries().second))
            bundle->LoadNamed(entry.first, &MatchAny, nullptr);
        AssetBundle::Unload(*bundle, true);
        for (const AssetBundleFileEntry& file : files)
            Check(!GetAssetFileManager().IsStreamLoaded(file.name));
    }
    else
    {
        for (const std::string& name : ListedNames(data, size))
            Check(name.empty() || !GetAssetFileManager().IsExplicitlyLoadedStream(name));
    }
    // Objects the input brought in from elsewhere (its files may name others) go too.
    dynamic_array<int32_t> after(kMemTempAlloc);
    Object::FindAllDerivedObjects(ClassID_Object, &after, false);
    for (int32_t id : after)
    {
        if (existing.count(id) != 0)
            continue;
        Object* object = Object::IDToPointerNoLoad(id);
        if (object == nullptr)
            continue;
        if (object->GetClassID() == ClassID_GameObject)
            DestroyObjectHighLevel(object, true);
        else if (!Object::IsDerivedFromClassID(object->GetClassID(), ClassID_Component))
            DeleteObjectInternal(object);
    }
    return loaded;
}
} // namespace AssetBundleFuzz
