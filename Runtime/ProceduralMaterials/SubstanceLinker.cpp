// Linking a batch of procedural materials into one assembly with one kit handle.
#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

namespace
{
// The collision callback works on the material being pushed; one pass at a time in the process
// (the worker's link pass and a main-thread relink of a fixed reserved input would otherwise
// share it).
Mutex& PackLock()
{
    // Allocated once and never deleted, so the lock stays valid while other statics are being
    // destroyed.
    static Mutex* s_Lock = new Mutex();
    return *s_Lock;
}
// Calls PackLock during static initialisation, so the mutex is made then instead of by the first
// pass.
const bool s_PackLockMade = (PackLock(), true);
// Guarded by PackLock. It is set just before a material's package is pushed and is null outside
// that loop.
ProceduralMaterial* s_CurrentMaterial = nullptr;

// The linker renames a UID that is already taken by an earlier push. Matching uses the package's
// own numbers, which never change, and only the linked number is rewritten. If a second material's
// input 7 is renamed to 12, its linkedIdentifier becomes 12 while internalIdentifier stays 7, and
// the first material is not touched.
void OnLinkerUIDCollision(void*, uint32_t kind, uint32_t oldUID, uint32_t newUID)
{
    ProceduralMaterial* material = s_CurrentMaterial;
    if (material == nullptr)
        return;
    if (kind == 0)
    {
        for (ProceduralTexture* texture : material->GetTextures())
            if (texture != nullptr && texture->GetPackageUID() == oldUID)
                texture->SetOutputUID(newUID);
    }
    else if (kind == 1)
    {
        for (SubstanceInput& input : material->GetInputs())
            if (input.internalIdentifier == oldUID)
                input.linkedIdentifier = newUID;
    }
}

void* AllocateSubstance(size_t size)
{
    return MallocWithLabel(size, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

// Identifiers for data stored before they were: the package linked alone tells each input's UID
// by its index.
bool AssignInputIdentifiers(ProceduralMaterial& material)
{
    // Both start as null so that the releases at the end can tell how far the chain of calls below
    // got.
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    SubstanceArchive* package = material.GetPackage();
    bool ok = package != nullptr &&
              substanceLinkerContextInit(&context, kSubstanceLinkerAPIVersion, GetSubstanceLinkerPlatform()) == 0 &&
              substanceLinkerHandleInit(&linker, context) == 0 &&
              substanceLinkerHandlePushAssemblyMemory(linker, package->GetPackageData(), package->GetPackageSize()) == 0;
    if (ok)
    {
        // Every output of the package is kept so that the link succeeds.
        SubstanceOutputDesc out;
        (void)out;
        ok = substanceLinkerHandleSelectOutputs(linker, 2, 0) == 0;
        for (ProceduralTexture* texture : material.GetTextures())
            if (ok && texture != nullptr)
                substanceLinkerHandleSelectOutputs(linker, 1, texture->GetPackageUID());
        ok = ok && substanceLinkerHandleLink(linker, &data, &size) == 0;
    }
    if (ok)
    {
        // A short-lived handle, used just to read the input descriptions. PackSubstances has
        // already checked that the service exists before it calls this.
        SubstanceHandle* handle = nullptr;
        if (substanceHandleInit(&handle, GetSubstanceSystem()->GetKitContext(), data, size, nullptr) == 0)
        {
            for (SubstanceInput& input : material.GetInputs())
            {
                // internalIndex still holds the stored position within the package here;
                // PackSubstances later overwrites it with the position in the linked assembly.
                SubstanceInputDesc desc;
                if (substanceHandleGetInputDesc(handle, input.internalIndex, &desc) == 0)
                    input.internalIdentifier = desc.uid;
            }
            substanceHandleRelease(handle);
        }
    }
    // The linker was made from the context, so it is released first.
    if (linker != nullptr)
        substanceLinkerHandleRelease(linker);
    if (context != nullptr)
        substanceLinkerContextRelease(context);
    return ok;
}

// A material marked here is skipped when later passes pick their batch, so a failed link is not
// tried again each time.
void FlagAll(std::vector<ProceduralMaterial*>& materials)
{
    for (ProceduralMaterial* material : materials)
        material->MarkUnusable();
}
} // namespace

// Asks the linker for a copy of each output with its channels in the order the texture's format
// needs, and makes the copy's UID the texture's output UID. It expects output UIDs already reset
// and adjusted for collisions. On failure it returns at once with earlier textures already
// changed, so the caller has to give up on the whole material.
bool ShuffleOutputs(SubstanceLinkerHandle* handle, const std::vector<ProceduralTexture*>& textures,
                    std::vector<SubstanceInput>& inputs)
{
    for (ProceduralTexture* t : textures)
    {
        if (t == nullptr)
            continue;
        // Saved before the copy's UID replaces it below; PackSubstances selects outputs by this
        // number.
        t->SetSourceUID(t->GetOutputUID());
        t->SetDependsOnInputs(false);
        const bool argb = t->GetTextureFormat() == kTexFormatARGB32;
        // Gives the position of red, green, blue and alpha in the texel. For ARGB32 it is 1, 2, 3,
        // 0, so alpha is written to channel 0; other formats keep 0, 1, 2, 3.
        const int slot[4] = {argb ? 1 : 0, argb ? 2 : 1, argb ? 3 : 2, argb ? 0 : 3};
        const uint32_t u = t->GetOutputUID();
        SubstanceChannelSource rgba[4];
        uint32_t useLevels = 0;
        ProceduralTexture* alphaSource = nullptr;
        if (t->GetLightmapFormat() == 4)
        {
            rgba[0] = {u, 0, 0, 1};
            rgba[1] = {u, 1, 1, 0};
            rgba[2] = {u, 2, 0, 1};
            rgba[3] = {u, 3, 0, 1};
            useLevels = 1;
        }
        else if (t->GetLightmapFormat() == 3)
        {
            // Red, green and blue all read channel 1 of the output, and alpha reads channel 0.
            rgba[0] = rgba[1] = rgba[2] = {u, 1, 1, 0};
            rgba[3] = {u, 0, 0, 1};
            useLevels = 1;
        }
        else
        {
            rgba[0] = {u, 0, 0, 0};
            rgba[1] = {u, 1, 0, 0};
            rgba[2] = {u, 2, 0, 0};
            // An output of type 5 supplies its alpha from channel 0 instead of channel 3, unless
            // an alpha source below takes over.
            rgba[3] = {u, t->GetType() == 5 ? 0u : 3u, 0, 0};
            // The alpha source is given as a texture type. The first texture of that type provides
            // its channel 0 as alpha; if the material has none, the texture's own alpha stays.
            if (t->GetAlphaSource() != 0)
                for (ProceduralTexture* a : textures)
                    if (a != nullptr && a->GetType() == t->GetAlphaSource())
                    {
                        alphaSource = a;
                        rgba[3] = {a->GetOutputUID(), 0, 0, 0};
                        break;
                    }
        }
        SubstanceChannelShuffle shuffle;
        // Clears the whole structure so that no field reaches the kit uninitialised.
        std::memset(&shuffle, 0, sizeof(shuffle));
        for (int c = 0; c < 4; ++c)
            shuffle.channels[slot[c]] = rgba[c];
        shuffle.useLevels = useLevels;
        const int32_t format = t->GetTextureFormat();
        const uint32_t kitFormat = format == kTexFormatDXT5 ? 17 : format == 34 ? 11 : format == 33 ? 7 : 0;
        uint32_t newUID = 0;
        if (substanceLinkerHandleCreateOutputCopy(handle, &newUID, kitFormat, 0, 2, &shuffle) != 0)
            return false;
        t->SetOutputUID(newUID);
        // Inputs list the outputs they alter by package UID, which does not change between passes.
        // If texture 10 takes its alpha from texture 11, an input that alters only 11 gets 10
        // added, because a change to it now shows in both.
        for (SubstanceInput& input : inputs)
        {
            if (input.alteredTexturesUID.count(t->GetPackageUID()) != 0)
                t->SetDependsOnInputs(true);
            if (alphaSource != nullptr && input.alteredTexturesUID.count(alphaSource->GetPackageUID()) != 0)
            {
                input.alteredTexturesUID.insert(t->GetPackageUID());
                t->SetDependsOnInputs(true);
            }
        }
    }
    return true;
}

// Works in stages: pick the materials that still need linking, push their packages, select
// outputs, link or reuse a stored result, open one kit handle, and resolve each input's index in
// it. A failure that concerns one material marks that one unusable and the rest go on; a failure
// of a shared step marks all that were still in the link.
void PackSubstances(std::vector<ProceduralMaterial*>& all)
{
    // The input lock is the outermost lock (value setters hold it while they post).
    MutexAutoLock inputLockForPass(SubstanceInputLock());
    // Taken after the input lock and held to the end of the pass, since it guards
    // s_CurrentMaterial. Taking the two in the other order elsewhere could deadlock.
    MutexAutoLock packLock(PackLock());
    std::vector<ProceduralMaterial*> batch;
    // Materials that already have linked data are left out, so passing the same list twice does
    // not link them again.
    for (ProceduralMaterial* material : all)
        if (!material->IsUnusable() && material->GetLinkedData() == nullptr)
            batch.push_back(material);
    if (batch.empty())
        return;
    SubstanceSystem* system = GetSubstanceSystem();
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    // Ends the linker's part of the pass. The packages' push state must be reset, or the next
    // pass, with a new linker, would take them as already pushed. Bytes returned by the linker
    // have to be copied before this runs.
    auto finish = [&]() {
        for (ProceduralMaterial* material : batch)
            if (SubstanceArchive* package = material->GetPackage())
                package->ResetPushState();
        if (linker != nullptr)
            substanceLinkerHandleRelease(linker);
        if (context != nullptr)
            substanceLinkerContextRelease(context);
        linker = nullptr;
        context = nullptr;
        s_CurrentMaterial = nullptr;
    };
    // The evaluation stops at the first failure, and finish releases just what was made. The
    // collision callback is installed on the context before the linker handle is created from it.
    if (system == nullptr ||
        substanceLinkerContextInit(&context, kSubstanceLinkerAPIVersion, GetSubstanceLinkerPlatform()) != 0 ||
        substanceLinkerContextSetCallback(context, kSubstanceCallbackLinkerUIDCollision, (void*)&OnLinkerUIDCollision) != 0 ||
        substanceLinkerHandleInit(&linker, context) != 0)
    {
        ErrorString("Failed to initialize substance linker");
        FlagAll(batch);
        finish();
        return;
    }
    std::vector<ProceduralMaterial*> linked;
    for (ProceduralMaterial* material : batch)
    {
        if (material->IsUnusable())
            continue;
        SubstanceArchive* package = material->GetPackage();
        if (package == nullptr)
        {
            material->MarkUnusable();
            continue;
        }
        // The pass already holds this lock, so the mutex has to allow the same thread to take it
        // again.
        MutexAutoLock inputLock(SubstanceInputLock());
        s_CurrentMaterial = material;
        // Drops numbers left by an earlier pass. This has to come before the push, because the
        // collision callback writes new ones during it.
        for (ProceduralTexture* texture : material->GetTextures())
            if (texture != nullptr)
                texture->SetOutputUID(texture->GetPackageUID());
        std::vector<SubstanceInput>& inputs = material->GetInputs();
        // A zero identifier on the first input marks data stored without identifiers; only that
        // input is tested for the whole list.
        if (!inputs.empty() && inputs[0].internalIdentifier == 0 && !AssignInputIdentifiers(*material))
        {
            ErrorStringObject("Failed to initialize substance linker", material->GetInstanceID());
            material->MarkUnusable();
            continue;
        }
        // Starts from the package's numbers, for the collision callback to correct during the
        // push.
        for (SubstanceInput& input : inputs)
            input.linkedIdentifier = input.internalIdentifier;
        std::set<std::string>& prototypes = package->GetPushedPrototypes();
        // One push serves each prototype of a package once. With materials using prototypes A, B
        // and A again, the first pushes the package, the second is served by that push, and the
        // third pushes it again because A is taken. The second push causes the collisions that
        // give the third material its own UIDs.
        const bool served = package->IsPushed() && prototypes.count(material->GetPrototypeName()) == 0;
        if (!served)
        {
            if (substanceLinkerHandlePushAssemblyMemory(linker, package->GetPackageData(), package->GetPackageSize()) != 0)
            {
                ErrorStringObject("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", material->GetInstanceID());
                material->MarkUnusable();
                prototypes.insert(material->GetPrototypeName());
                continue;
            }
            package->SetPushed(true);
        }
        prototypes.insert(material->GetPrototypeName());
        if (!ShuffleOutputs(linker, material->GetTextures(), inputs))
        {
            ErrorStringObject("Failed to pack substance (ShuffleOutputs)", material->GetInstanceID());
            material->MarkUnusable();
            continue;
        }
        // These inputs become constants of the assembly, so the check after linking accepts that
        // they can no longer be found as inputs.
        if ((material->GetFlags() & kProceduralFixedSizeAndSeed) != 0)
            for (SubstanceInput& input : inputs)
                if (input.name == "$outputsize" || input.name == "$randomseed")
                {
                    int32_t values[4];
                    for (int i = 0; i < 4; ++i)
                        values[i] = TruncateToInt32(input.value.scalar[i]);
                    if (substanceLinkerHandleSetFixedInputValue(linker, input.linkedIdentifier, values) != 0)
                        break;
                }
        // Reached only when every step for this material succeeded; the stages below work on this
        // list, not on the batch.
        linked.push_back(material);
    }
    s_CurrentMaterial = nullptr;
    if (!linked.empty() && substanceLinkerHandleSelectOutputs(linker, 2, 0) != 0)
    {
        ErrorString("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
        FlagAll(linked);
        finish();
        return;
    }
    // Walks backwards so that erasing does not disturb what is still to come: with three entries,
    // erasing index 1 moves the last one, already handled, into its place, and index 0 is next.
    for (size_t i = linked.size(); i-- > 0;)
    {
        ProceduralMaterial* material = linked[i];
        for (ProceduralTexture* texture : material->GetTextures())
            if (texture != nullptr && substanceLinkerHandleSelectOutputs(linker, 1, texture->GetSourceUID()) != 0)
            {
                ErrorStringObject("Failed to pack substance (Substance_Linker_Select_Select)", material->GetInstanceID());
                material->MarkUnusable();
                linked.erase(linked.begin() + (ptrdiff_t)i);
                break;
            }
    }
    if (linked.empty())
    {
        finish();
        return;
    }
    LinkedSubstanceData* record = static_cast<LinkedSubstanceData*>(AllocateSubstance(sizeof(LinkedSubstanceData)));
    if (record == nullptr)
    {
        ErrorString("Could not allocate memory for Substance data (PackSubstances)");
        FlagAll(linked);
        finish();
        return;
    }
    // The allocation is raw memory, so the record is constructed in place before dropRecord may
    // read its fields.
    new (record) LinkedSubstanceData();
    // The handle goes before the bytes it was opened on. Only a private copy is freed; bytes kept
    // by the package belong to the archive.
    auto dropRecord = [&]() {
        if (record->handle != nullptr)
            substanceHandleRelease(record->handle);
        if (record->privateCopy && record->data != nullptr)
            KAVRA_FREE(kMemSubstance, const_cast<uint8_t*>(record->data));
        KAVRA_FREE(kMemSubstance, record);
    };
    ProceduralMaterial* first = linked.front();
    // Only a link of exactly one material can be stored under that material's prototype, as a
    // shared assembly holds the others' outputs too.
    const bool single = linked.size() == 1 && (first->GetFlags() & kProceduralKeepLinkedData) != 0;
    size_t size = 0;
    if (single && first->GetPackage()->HasLinkedData(first->GetPrototypeName()))
    {
        // The stored copy has no size of its own: the package keeps it with its bytes.
        record->data = first->GetPackage()->GetLinkedData(first->GetPrototypeName());
        // The stored block begins with a 64-bit size and the assembly starts 32 bytes in. A
        // 1000-byte result is kept as 1032 bytes: 1000 is read here and data then moves past the
        // header. The block is allocated with an alignment of 32, so the step keeps it aligned.
        size = *reinterpret_cast<const uint64_t*>(record->data);
        record->data += 32;
    }
    else
    {
        const uint8_t* bytes = nullptr;
        // The returned bytes belong to the linker, so both branches below copy them before finish
        // releases it.
        if (substanceLinkerHandleLink(linker, &bytes, &size) != 0)
        {
            ErrorStringObject("Failed to pack substances (substanceLinkerHandleLink)", first->GetInstanceID());
            FlagAll(linked);
            dropRecord();
            finish();
            return;
        }
        bool stored = false;
        if (single)
        {
            // Stored with its size ahead of it, at the alignment the kit expects.
            std::vector<uint8_t> sized(32 + size);
            const uint64_t size64 = size;
            std::memcpy(sized.data(), &size64, sizeof(size64));
            std::memcpy(sized.data() + 32, bytes, size);
            stored = first->GetPackage()->SaveLinkedData(first->GetPrototypeName(), sized.data(), sized.size());
            if (stored)
                record->data = first->GetPackage()->GetLinkedData(first->GetPrototypeName()) + 32;
            else
                WarningStringObjectFormat(first->GetInstanceID(), "Failed to save SBSBIN data for material %s", first->GetName());
        }
        // Covers shared links as well as a lone one whose save failed, so a failed save costs a
        // warning and not the material.
        if (!stored)
        {
            uint8_t* copy = static_cast<uint8_t*>(AllocateSubstance(size));
            if (copy == nullptr)
            {
                ErrorString("Could not allocate memory for Substance linked data");
                FlagAll(linked);
                dropRecord();
                finish();
                return;
            }
            std::memcpy(copy, bytes, size);
            record->data = copy;
            // Tells dropRecord that this record owns its bytes.
            record->privateCopy = true;
        }
    }
    // From here on record->data no longer depends on the linker, so it can be released; the error
    // path below must not need it.
    finish();
    if (substanceHandleInit(&record->handle, system->GetKitContext(), record->data, size, nullptr) != 0)
    {
        ErrorStringObject("Failed to pack substances (substanceHandleInit)", first->GetInstanceID());
        // Cleared so that dropRecord does not release a handle whose creation failed.
        record->handle = nullptr;
        FlagAll(linked);
        dropRecord();
        return;
    }
    for (ProceduralMaterial* material : linked)
    {
        MutexAutoLock inputLock(SubstanceInputLock());
        bool ok = true;
        for (SubstanceInput& input : material->GetInputs())
        {
            // 0xFFFFFFFF stands for not found. The search ends when the kit has no description for
            // the next index. If the handle lists UIDs 7 and 12, an input linked as 12 gets index
            // 1.
            input.internalIndex = 0xFFFFFFFFu;
            SubstanceInputDesc desc;
            for (uint32_t i = 0; substanceHandleGetInputDesc(record->handle, i, &desc) == 0; ++i)
                if (desc.uid == input.linkedIdentifier)
                {
                    input.internalIndex = i;
                    break;
                }
            // A missing input makes the material unusable, except for the size and seed inputs
            // that were fixed into the assembly above.
            if (input.internalIndex == 0xFFFFFFFFu &&
                !((material->GetFlags() & kProceduralFixedSizeAndSeed) != 0 &&
                  (input.name == "$outputsize" || input.name == "$randomseed")))
                ok = false;
        }
        if (!ok)
        {
            ErrorStringObject("Failed to pack substances (SubstanceInputDesc)", material->GetInstanceID());
            material->MarkUnusable();
            continue;
        }
        // All materials of the pass share one record, and each that takes it adds one reference:
        // of three linked materials with one failing the check, the count ends at 2.
        material->SetLinkedData(record);
        ++record->referenceCount;
    }
    // No material took the record, so nothing else would ever free it.
    if (record->referenceCount == 0)
        dropRecord();
}
