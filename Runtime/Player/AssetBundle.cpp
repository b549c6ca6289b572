/*
 * Maps asset names to objects and loads them together with the objects they need. The container is
 * a vector sorted by key, which reading, adding and searching all rely on; each entry points to a
 * range of the shared preload table. A load finds the entries, loads and matches each asset, and
 * only for a match loads its preload range. Asynchronous loads get the same entries and ranges
 * through a registered lookup function, as IDs.
 */
#include "Runtime/Player/AssetBundle.h"

#include <algorithm>

#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/Player/LevelLoadOperation.h"
#include "Runtime/Player/WebStream.h"

namespace
{
// Compares keys alone, so entries of the same name count as equal and may stand side by side.
// Sorting, inserting and searching must all use this one order.
bool KeyLess(const AssetBundle::Entry& a, const AssetBundle::Entry& b)
{
    // std::string compares bytes as unsigned values, the shorter key first on a tie.
    return a.first < b.first;
}

// The asynchronous asset loads' view of a bundle's container.
bool LookUpAssetBundleEntry(Object& object, const std::string& assetName, AssetBundleEntryPreload& out)
{
    if (!Object::IsDerivedFromClassID(object.GetClassID(), ClassID_AssetBundle))
        return false;
    const AssetBundle& bundle = static_cast<AssetBundle&>(object);
    // An empty name asks for the main asset.
    const AssetInfo* info = &bundle.m_MainAsset;
    if (!assetName.empty())
    {
        const AssetBundle::Range range = bundle.FindEntriesByName(assetName);
        if (range.first == range.second)
            return false;
        // Of several entries with this name the first in container order is taken, without a type
        // check.
        info = &range.first->second;
    }
    out.assetInstanceID = info->asset.GetInstanceID();
    // GetPreloadRange appends, so IDs left from an earlier use have to go first.
    out.preload.clear();
    bundle.GetPreloadRange(*info, out.preload);
    return true;
}
} // namespace

std::string ToLowerAssetBundleName(const std::string& name)
{
    std::string lowered(name);
    for (char& c : lowered)
    {
        // Only ASCII letters change, whatever the locale: 'A' (0x41) becomes 'a' (0x61), while the
        // bytes of a multi-byte UTF-8 character stay as they are.
        if (c >= 'A' && c <= 'Z')
            c = (char)(c | 0x20);
    }
    return lowered;
}

KAVRA_IMPLEMENT_SERIALIZE(AssetBundle)

template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    // A file without the field, or an older layout, is not built for this runtime.
    if (transfer.IsReading())
        m_RuntimeCompatibility = 0;
    if (transfer.IsOldVersion(1))
    {
        // The first layout: name -> asset, and the main asset, with no preload ranges.
        std::vector<std::pair<std::string, PPtr<Object>>> container;
        // Read as a vector of pairs, not into a real map, so that repeated names survive.
        transfer.TransferWithTypeString(container, "m_Container", "map");
        PPtr<Object> mainAsset;
        transfer.Transfer(mainAsset, "m_MainAsset");
        m_Container.clear();
        m_Container.reserve(container.size());
        for (const std::pair<std::string, PPtr<Object>>& entry : container)
        {
            AssetInfo info;
            info.asset = entry.second;
            m_Container.push_back(Entry(entry.first, info));
        }
        m_MainAsset = AssetInfo();
        m_MainAsset.asset = mainAsset;
        // This layout has no such tables; clearing them keeps a repeated read from leaving earlier
        // contents behind.
        m_PreloadTable.clear();
        m_ScriptCompatibility.clear();
        m_ClassCompatibility.clear();
        SortAfterRead();
        return;
    }
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.TransferWithTypeString(m_Container, "m_Container", "map");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    transfer.Transfer(m_ScriptCompatibility, "m_ScriptCompatibility");
    transfer.Transfer(m_ClassCompatibility, "m_ClassCompatibility");
    transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
    if (transfer.IsReading())
        SortAfterRead();
}

AssetBundle::AssetBundle(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    SetHideFlags(kDontSave);
}

AssetBundle::~AssetBundle()
{
    // Passing null to each setter gives up what the bundle still holds.
    SetWebStream(nullptr);
    SetCacheFileList(nullptr);
    SetBundleFileList(nullptr);
}

void AssetBundle::Reset()
{
    Super::Reset();
    // A reset bundle starts at 1, whereas a read one starts at 0 until the file's own field
    // replaces it.
    m_RuntimeCompatibility = 1;
    m_ScriptCompatibility.clear();
    m_ClassCompatibility.clear();
    m_MainAsset = AssetInfo();
    m_PreloadTable.clear();
    m_Container.clear();
}

void AssetBundle::SortAfterRead()
{
    // A file's keys may come in any order; a stable sort keeps equal keys in file order.
    std::stable_sort(m_Container.begin(), m_Container.end(), KeyLess);
}

void AssetBundle::AddEntry(const std::string& key, const AssetInfo& info)
{
    // The key is stored as given, but FindEntriesByName searches in lower case, so a caller has to
    // lower it first: an entry added as "Wood" is not found by any name.
    const Entry entry(key, info);
    // Inserting after equal keys keeps them in the order they were added, as the stable sort does
    // for file order. The insertion invalidates ranges obtained earlier.
    m_Container.insert(std::upper_bound(m_Container.begin(), m_Container.end(), entry, KeyLess), entry);
}

AssetBundle::Range AssetBundle::FindEntriesByName(const std::string& name) const
{
    // With the keys a, b, b, c, the name "B" gives the range of both b entries; an unknown name
    // gives an empty range, its two ends equal.
    const Entry probe(ToLowerAssetBundleName(name), AssetInfo());
    return std::equal_range(m_Container.begin(), m_Container.end(), probe, KeyLess);
}

void AssetBundle::GetPreloadRange(const AssetInfo& info, std::vector<int32_t>& out) const
{
    // Stored ranges are untrusted: computed in 64 bits and cut to the table.
    if (info.preloadIndex < 0 || info.preloadSize <= 0)
        return;
    const int64_t begin = info.preloadIndex;
    // With a table of 10, index 8 and size 5 give the end min(13, 10) = 10, so entries 8 and 9 are
    // used; an index of 12 gives nothing.
    const int64_t end = std::min<int64_t>(begin + info.preloadSize, (int64_t)m_PreloadTable.size());
    for (int64_t i = begin; i < end; ++i)
        out.push_back(m_PreloadTable[(size_t)i].GetInstanceID());
}

void AssetBundle::LoadPreloadRange(const AssetInfo& info) const
{
    std::vector<int32_t> ids;
    GetPreloadRange(info, ids);
    // The results are ignored: an object that cannot be loaded does not stop the others.
    for (int32_t id : ids)
        PreloadReferencedObject(PPtr<Object>(id));
}

void AssetBundle::CollectMatchingObjects(AssetBundleMatchFunction* match, void* context, Range range,
                                         std::vector<Object*>& out, bool firstOnly) const
{
    if (match == nullptr)
        return;
    // The walk loads objects, and loading may read more bundles' objects, never this container: the
    // range stays valid.
    for (Container::const_iterator it = range.first; it != range.second; ++it)
    {
        const int32_t id = it->second.asset.GetInstanceID();
        if (id == 0)
            continue;
        Object* asset = Object::IDToPointer(id);
        if (asset == nullptr)
            continue;
        // The match may be another object than the asset itself, so from here on its own ID
        // counts.
        Object* matched = match(*asset, context);
        if (matched == nullptr)
            continue;
        // Taken before the preload, after which the matched pointer may no longer be valid.
        const int32_t matchedID = matched->GetInstanceID();
        LoadPreloadRange(it->second);
        // Preloading may have integrated objects; the match is looked up again by its ID.
        Object* result = Object::IDToPointerNoLoad(matchedID);
        if (result == nullptr)
            continue;
        out.push_back(result);
        // Stops at the first match, not at the first entry: entries that failed above have been
        // passed over.
        if (firstOnly)
            return;
    }
}

Object* AssetBundle::LoadNamed(const std::string& name, AssetBundleMatchFunction* match, void* context) const
{
    std::vector<Object*> found;
    CollectMatchingObjects(match, context, FindEntriesByName(name), found, true);
    // If a texture and a material share the name, a match for materials passes over the texture
    // without loading its preload range.
    return found.empty() ? nullptr : found[0];
}

void AssetBundle::LoadAllOfType(AssetBundleMatchFunction* match, void* context, std::vector<Object*>& out) const
{
    CollectMatchingObjects(match, context, AllEntries(), out, false);
}

Object* AssetBundle::GetMainAsset() const
{
    const int32_t id = m_MainAsset.asset.GetInstanceID();
    // An asset already in memory skips the preload; otherwise its range is loaded before the asset
    // itself.
    if (Object::IDToPointerNoLoad(id) == nullptr)
        LoadPreloadRange(m_MainAsset);
    if (id == 0)
        return nullptr;
    return Object::IDToPointer(id);
}

void AssetBundle::SetWebStream(WebStream* stream)
{
    // No reference is added here: the bundle takes over the caller's and releases it when the
    // stream is replaced or the bundle destroyed.
    if (m_WebStream != nullptr)
        m_WebStream->Release();
    m_WebStream = stream;
}

void AssetBundle::SetCacheFileList(AssetBundleCacheFileList* list)
{
    // The bundle owns the list, which must have been allocated under kMemFile, the label it is
    // deleted with.
    if (m_CacheFileList != nullptr)
        KAVRA_DELETE(m_CacheFileList, kMemFile);
    m_CacheFileList = list;
}

void AssetBundle::SetBundleFileList(std::vector<AssetBundleFileEntry>* list)
{
    if (m_BundleFileList != nullptr)
        KAVRA_DELETE(m_BundleFileList, kMemFile);
    m_BundleFileList = list;
}

AssetBundle* InstanceIDToAssetBundle(int32_t instanceID)
{
    return PPtr<AssetBundle>::Deref(instanceID);
}

bool PreloadReferencedObject(const PPtr<Object>& reference)
{
    const int32_t id = reference.GetInstanceID();
    if (id == 0)
        return false;
    // An object in memory is not read again. True therefore means that the object is present,
    // whether found or just read.
    if (Object::IDToPointerNoLoad(id) != nullptr)
        return true;
    return ReadObjectFromAssetFiles(id) != nullptr;
}

void RegisterAssetBundleClass()
{
    SetCoreClassCallbacks(ClassID_AssetBundle, &AssetBundle::RegisterClass, nullptr, nullptr, nullptr);
    // The lookup function is local to this file, so other code can reach it only through this
    // pointer.
    SetAssetBundleEntryLookup(&LookUpAssetBundleEntry);
}
