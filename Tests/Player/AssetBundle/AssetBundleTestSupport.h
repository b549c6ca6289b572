#pragma once
// Bundles for the tests, the fuzz seeds and the script tests, written the way a build writes them:
// each file by the data writer (objects through their own transfer, the bundle object included),
// the files packed by the web-stream writer into an uncompressed bundle file ("KavraRaw") or a web
// stream. A file's objects are laid out for the place the file takes in its data source, so the
// files are written again until every place is known.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjectUtilityDestroy.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/AssetBundle.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/WebStreamHeader.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/SerializedFileWriter/WebStreamWriter.h"

namespace AssetBundleTestData
{
// One file of a package: a serialized file made by write, or raw bytes when write is empty.
struct FixtureFile
{
    std::string name;
    std::function<bool(SerializedFileWriter&)> write;
    std::vector<uint8_t> rawBytes;
};

// The header of an uncompressed bundle file: texts short enough that everything up to the level
// count lies within its first 43 bytes.
inline WebStreamWriterOptions RawBundleOptions()
{
    WebStreamWriterOptions options;
    options.compressed = false;
    options.firstText = "3.x.x";
    options.secondText = "4.3.4f1";
    return options;
}

inline WebStreamWriterOptions WebStreamOptions(bool compressed = true)
{
    WebStreamWriterOptions options = RawBundleOptions();
    options.compressed = compressed;
    return options;
}

// Where each file starts in its data source: in a bundle file the header lies before the payload;
// a decoded web stream is the payload alone.
inline bool FilePlaces(const std::vector<uint8_t>& stream, bool inFile, std::vector<uint32_t>& places)
{
    WebStreamHeader header;
    if (ParseWebStreamHeader(header, stream.data(), stream.data() + stream.size()) != kWebStreamParsed)
        return false;
    if (header.compressed)
        return true; // the caller keeps its places: offsets of the decoded payload do not move
    std::vector<WebStreamDirectoryEntry> entries;
    std::string error;
    const uint8_t* payload = stream.data() + header.headerSize;
    if (!ReadWebStreamDirectory(entries, payload, stream.size() - header.headerSize,
                                stream.size() - header.headerSize, error))
        return false;
    places.clear();
    for (const WebStreamDirectoryEntry& entry : entries)
        places.push_back(entry.start + (inFile ? header.headerSize : 0));
    return true;
}

// Packs the files; inFile lays them out for an uncompressed bundle file on disk, else for a web
// stream's decoded payload.
inline bool Pack(const std::vector<FixtureFile>& files, const WebStreamWriterOptions& options, bool inFile,
                 std::vector<uint8_t>& out, SerializedFileWriterOptions base = SerializedFileWriterOptions())
{
    std::vector<uint32_t> places(files.size(), 0);
    for (int pass = 0; pass < 8; ++pass)
    {
        std::vector<WebStreamWriterFile> packed;
        uint32_t decodedPlace = 0;
        std::vector<uint32_t> decodedPlaces;
        for (size_t i = 0; i < files.size(); ++i)
        {
            WebStreamWriterFile file;
            file.name = files[i].name;
            if (files[i].write)
            {
                SerializedFileWriterOptions fileOptions = base;
                fileOptions.baseOffset = places[i];
                SerializedFileWriter writer(fileOptions);
                if (!files[i].write(writer))
                    return false;
                dynamic_array<uint8_t> bytes(kMemTempAlloc);
                if (!writer.Write(bytes))
                    return false;
                file.bytes.assign(bytes.begin(), bytes.end());
            }
            else
                file.bytes = files[i].rawBytes;
            packed.push_back(std::move(file));
        }
        if (!WriteWebStream(packed, options, out))
            return false;
        std::vector<uint32_t> now = places;
        if (options.compressed)
        {
            // The decoded payload: the directory, then the files in order.
            uint32_t size = 4;
            for (const WebStreamWriterFile& file : packed)
                size += uint32_t(file.name.size() + 1 + 8);
            decodedPlace = size;
            for (const WebStreamWriterFile& file : packed)
            {
                decodedPlaces.push_back(decodedPlace);
                decodedPlace += uint32_t(file.bytes.size());
            }
            now = decodedPlaces;
        }
        else if (!FilePlaces(out, inFile, now))
            return false;
        if (now == places)
            return true;
        places = now;
    }
    return false;
}

// --- Objects of the fixtures ---

// A named asset that references others (the preload data class serves as a plain asset).
inline bool AddAsset(SerializedFileWriter& writer, int32_t pathID, const char* name,
                     const std::vector<int32_t>& references = {})
{
    PreloadData* asset = static_cast<PreloadData*>(
        Object::AllocateAndAssignInstanceID(PreloadData::Factory(kMemBaseObject, kCreateObjectDefault)));
    asset->SetName(name);
    for (int32_t id : references)
        asset->m_Assets.push_back(PPtr<Object>(id));
    const bool ok = writer.AddObject(pathID, ClassID_PreloadData, *asset);
    DeleteObjectInternal(asset);
    return ok;
}

// A game object with its transform, as a prefab stores them.
inline bool AddPrefab(SerializedFileWriter& writer, int32_t gameObjectPathID, int32_t transformPathID, const char* name)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
    if (gameObject == nullptr)
        return false;
    Transform* transform = gameObject->QueryComponent<Transform>();
    writer.MapReference(gameObject->GetInstanceID(), 0, gameObjectPathID);
    writer.MapReference(transform->GetInstanceID(), 0, transformPathID);
    const bool ok = writer.AddObject(gameObjectPathID, ClassID_GameObject, *gameObject) &&
                    writer.AddObject(transformPathID, ClassID_Transform, *transform);
    DestroyObjectHighLevel(gameObject, true);
    return ok;
}

// Stand-in instance IDs that the writer stores as (file ID, path ID).
inline int32_t Ref(SerializedFileWriter& writer, int32_t fileID, int32_t pathID)
{
    if (pathID == 0)
        return 0;
    const int32_t standIn = -5000000 - fileID * 100000 - pathID;
    writer.MapReference(standIn, fileID, pathID);
    return standIn;
}

// A bundle object as code fills it, written at its path ID; fill gets the writer to make references.
inline bool AddBundle(SerializedFileWriter& writer, int32_t pathID,
                      const std::function<void(AssetBundle&, SerializedFileWriter&)>& fill)
{
    AssetBundle* bundle = static_cast<AssetBundle*>(
        Object::AllocateAndAssignInstanceID(AssetBundle::Factory(kMemBaseObject, kCreateObjectDefault)));
    bundle->Reset();
    fill(*bundle, writer);
    const bool ok = writer.AddObject(pathID, ClassID_AssetBundle, *bundle);
    DeleteObjectInternal(bundle);
    return ok;
}

inline AssetInfo Info(int32_t preloadIndex, int32_t preloadSize, int32_t asset)
{
    AssetInfo info;
    info.preloadIndex = preloadIndex;
    info.preloadSize = preloadSize;
    info.asset = PPtr<Object>(asset);
    return info;
}

// The standard package: "CAB-main" holds the bundle (path 1) and the assets, "CAB-extra" an asset
// the container reaches across files.
//   path 2 "wood" (main asset, preload: 5), 3 "dupA", 4 "caps", 5 "dep" (preload only), 6 "other"
//   (preload: 5, 6), prefab 10/11 "hero"; CAB-extra path 2 "far".
//   container: "textures/wood" -> 2; "dup" -> 3 then 10; "Textures/Caps" -> 4; "zero" -> 0;
//   "hero" -> 10 (preload: 5); "far" -> CAB-extra:2; "other" -> 6 (range reaching past the table).
inline std::vector<FixtureFile> StandardFiles(const std::string& mainName = "CAB-main",
                                              const std::string& extraName = "CAB-extra",
                                              uint32_t runtimeCompatibility = 1)
{
    FixtureFile main;
    main.name = mainName;
    main.write = [extraName, runtimeCompatibility](SerializedFileWriter& writer) {
        FileIdentifier external;
        external.pathName = extraName;
        writer.AddExternal(external);
        bool ok = AddBundle(writer, 1, [&](AssetBundle& bundle, SerializedFileWriter& w) {
            bundle.SetName("standard");
            bundle.m_PreloadTable = {PPtr<Object>(Ref(w, 0, 5)), PPtr<Object>(Ref(w, 0, 6)),
                                     PPtr<Object>(Ref(w, 0, 5))};
            bundle.AddEntry("textures/wood", Info(0, 1, Ref(w, 0, 2)));
            bundle.AddEntry("dup", Info(0, 0, Ref(w, 0, 3)));
            bundle.AddEntry("dup", Info(0, 0, Ref(w, 0, 10)));
            bundle.AddEntry("Textures/Caps", Info(0, 0, Ref(w, 0, 4)));
            bundle.AddEntry("zero", Info(0, 1, 0));
            bundle.AddEntry("hero", Info(2, 1, Ref(w, 0, 10)));
            bundle.AddEntry("far", Info(0, 0, Ref(w, 1, 2)));
            bundle.AddEntry("other", Info(1, 50, Ref(w, 0, 6)));
            bundle.m_MainAsset = Info(0, 1, Ref(w, 0, 2));
            bundle.m_RuntimeCompatibility = runtimeCompatibility;
        });
        ok = ok && AddAsset(writer, 2, "wood") && AddAsset(writer, 3, "dupA") && AddAsset(writer, 4, "caps") &&
             AddAsset(writer, 5, "dep") && AddAsset(writer, 6, "other") && AddPrefab(writer, 10, 11, "hero");
        return ok;
    };
    FixtureFile extra;
    extra.name = extraName;
    extra.write = [](SerializedFileWriter& writer) { return AddAsset(writer, 2, "far"); };
    return {main, extra};
}
} // namespace AssetBundleTestData
