/*
 * Loads a procedural material, resolves its references, and keeps its named inputs and its share
 * of the linked kit data. Loading reads the fields and then turns stored references into raw
 * pointers, on the loading thread or in PostLoad, before the service is asked to link or generate.
 * A named setter does not write the input's value itself: it hands the value to the service, and
 * SetSubstanceInputValue clamps it, stores it and marks the input changed. Input values and image
 * sources are shared between threads under SubstanceInputLock, which some methods take again while
 * already holding it. Releasing linked data marks the inputs to be sent again, so it has to come
 * before a new link.
 */
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Textures/Texture2D.h"

KAVRA_IMPLEMENT_SERIALIZE(ProceduralMaterial)

Mutex& SubstanceInputLock()
{
    // The mutex is made on the heap and never deleted, so code running during static destruction
    // can still lock it. It must stay re-entrant: SetProceduralEnum holds it while
    // SetProceduralVector, further down the same call, locks it again.
    static Mutex* s_Lock = new Mutex();
    return *s_Lock;
}

namespace
{
// Made before main so that no two threads race to create it.
const bool s_InputLockMade = (SubstanceInputLock(), true);

// These are the integer types with one, two, three and four components, as
// GetSubstanceComponentCount shows. The ids are not contiguous, so a range test would let in
// others.
bool IsIntegerType(int32_t t)
{
    return t == 4 || t == 8 || t == 9 || t == 10;
}

// Names the two inputs governed by kProceduralFixedSizeAndSeed. Changing either while that flag is
// set forces a relink in SetSubstanceInputValue.
bool IsFixedReservedInput(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

// Turns an instance ID into a typed pointer, or null for ID 0, an object that is not found, or one
// of another class. The threaded form just looks the object up; the other form also reads it from
// the asset files when the lookup finds nothing.
template<class T>
T* ResolveAs(int32_t instanceID, bool threaded)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = threaded ? Object::IDToPointerThreadSafe(instanceID) : Object::IDToPointerNoLoad(instanceID);
    if (object == nullptr && !threaded)
        object = ReadObjectFromAssetFiles(instanceID);
    return dynamic_cast<T*>(object);
}
} // namespace

int32_t GetSubstanceComponentCount(int32_t internalType)
{
    switch (internalType)
    {
        case 0: case 4: return 1;
        case 1: case 8: return 2;
        case 2: case 9: return 3;
        case 3: case 10: return 4;
        default: return 0;
    }
}

int32_t GetProceduralTextureFormat(int32_t format)
{
    return format == 0 ? kTexFormatDXT5 : kTexFormatRGBA32;
}

template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The version test sits in a constexpr branch, so other transfer types need not offer it. Once
    // the single old size has filled both directions, sizeRead keeps the two separate fields from
    // being transferred.
    bool sizeRead = false;
    if constexpr (std::is_same_v<TransferFunction, ConvertingReader>)
    {
        // Old data kept one maximum size for both directions.
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            int32_t maximumSize = m_Width;
            transfer.Transfer(maximumSize, "m_MaximumSize");
            m_Width = m_Height = maximumSize;
            sizeRead = true;
        }
    }
    if (!sizeRead)
    {
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
    }
    transfer.Transfer(m_Textures, "m_Textures");
    transfer.Transfer(m_Flags, "m_Flags");
    if (transfer.IsReading())
    {
        // The old flag supplies a loading behaviour before the real field is transferred, so a
        // stored m_LoadingBehavior still wins. Flags of 0x0005, for example, give behaviour 1 and
        // leave 0x0004. Moving this below the next transfer would overwrite the stored behaviour.
        m_LoadingBehavior = (m_Flags & kProceduralLegacyLoading) != 0 ? 1 : 0;
        m_Flags &= ~(uint32_t)kProceduralLegacyLoading;
    }
    transfer.Transfer(m_LoadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Inputs, "m_Inputs");
    transfer.Transfer(m_PrototypeName, "m_PrototypeName");
    transfer.Align();
    // An empty prototype name falls back to the object's own name. This applies to writing as well
    // as reading.
    if (m_PrototypeName.empty())
        m_PrototypeName = GetName();
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    transfer.Transfer(m_Hash, "m_Hash");
    transfer.Align();
}

ProceduralMaterial::ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode) : Super(label, mode)
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        m_LoadBatch = system->GetLoadBatch();
}

// The service lets go of the material first, while its data is still intact. The textures then
// drop their back pointers, and the linked data and image slots go last.
ProceduralMaterial::~ProceduralMaterial()
{
    // The service's wait runs under whatever lock the caller holds (a registered object goes with the
    // object-creation lock held, one made on the stack with none): the worker never takes that
    // lock, so releasing it here is not needed, and a release by a thread that does not hold it
    // would be wrong.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->ForgetMaterial(this);
    for (ProceduralTexture* texture : m_TexturePointers)
        if (texture != nullptr)
            texture->ForgetMaterial(this);
    ReleaseLinkedData();
    FreeTextureInputSlots();
}

void ProceduralMaterial::ForgetTexturePointer(ProceduralTexture* texture)
{
    // The entry is nulled rather than erased, because m_TexturePointers[i] has to keep matching
    // m_Textures[i]. Users of the list must therefore expect null entries.
    std::replace(m_TexturePointers.begin(), m_TexturePointers.end(), texture, (ProceduralTexture*)nullptr);
}

void ProceduralMaterial::FreeTextureInputSlots()
{
    // A slot owns its image, descriptor and buffer but not its source texture. TextureInputSlot is
    // copied as plain pointers and has no destructor, so clearing the vector without this loop
    // would leak all three.
    for (TextureInputSlot& slot : m_TextureInputs)
    {
        KAVRA_DELETE(slot.image, kMemSubstance);
        KAVRA_DELETE(slot.descriptor, kMemSubstance);
        if (slot.buffer != nullptr)
            KAVRA_FREE(kMemSubstance, slot.buffer);
        slot.buffer = nullptr;
    }
    m_TextureInputs.clear();
}

void ProceduralMaterial::PostLoad(int32_t mode)
{
    Super::PostLoad(mode);
    SubstanceSystem* system = GetSubstanceSystem();
    // With the value 2 set in mode, resolving and queueing are skipped here; PostLoadThreaded does
    // its own resolving. Registration for animation happens either way.
    if ((mode & 2) == 0)
    {
        ResolveReferences(false);
        if (m_LoadingBehavior != kProceduralLoadNothing && system != nullptr)
            system->QueueGeneration(this);
    }
    if (system != nullptr)
        system->RegisterAnimatedMaterial(this);
}

void ProceduralMaterial::PostLoadThreaded()
{
    Super::PostLoadThreaded();
    ResolveReferences(true);
    // Of the named behaviours, this leaves generate and cache to be linked ahead of time.
    if (m_LoadingBehavior != kProceduralLoadNothing && m_LoadingBehavior != kProceduralLoadOnAwake &&
        m_LoadingBehavior != kProceduralLoadBaked)
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->QueueLink(this);
}

// Can be called again on the same material: existing image slots are reused and pointers are
// looked up afresh. The unusable flag is set on failure but not cleared on success.
void ProceduralMaterial::ResolveReferences(bool threaded)
{
    if (m_Textures.empty())
    {
        MarkUnusable();
        return;
    }
    m_Package = ResolveAs<SubstanceArchive>(m_SubstancePackage.GetInstanceID(), threaded);
    if (m_Package == nullptr)
        m_SubstancePackage = PPtr<SubstanceArchive>();
    // Baked materials are let through without a package; for the other behaviours a missing one
    // ends the resolving here.
    if (m_Package == nullptr && m_LoadingBehavior != kProceduralLoadBaked)
    {
        MarkUnusable();
        return;
    }
    {
        MutexAutoLock lock(SubstanceInputLock());
        // k counts image inputs alone, so slot k belongs to the k-th image input. With inputs
        // float, image, float, image, the two images get slots 0 and 1. Reordering m_Inputs
        // afterwards would break this pairing.
        size_t k = 0;
        for (SubstanceInput& input : m_Inputs)
        {
            if (input.internalType != kSubstanceInputImage)
                continue;
            if (k == m_TextureInputs.size())
            {
                TextureInputSlot slot;
                slot.image = KAVRA_NEW(Image, kMemSubstance)();
                slot.descriptor = KAVRA_NEW(SubstanceTextureInput, kMemSubstance)();
                std::memset(slot.descriptor, 0, sizeof(*slot.descriptor));
                m_TextureInputs.push_back(slot);
            }
            Texture2D* source = ResolveAs<Texture2D>(input.value.texture.GetInstanceID(), threaded);
            // A missing source image just clears the reference and leaves a null source. Unlike a
            // missing output texture, it does not make the material unusable.
            if (source == nullptr)
                input.value.texture = PPtr<Texture2D>();
            m_TextureInputs[k].source = source;
            ++k;
        }
    }
    // New entries start as null, so when the loop stops early at a missing texture, the ones not
    // reached hold no stray pointers.
    m_TexturePointers.resize(m_Textures.size(), nullptr);
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = ResolveAs<ProceduralTexture>(m_Textures[i].GetInstanceID(), threaded);
        if (texture == nullptr)
        {
            m_Textures[i] = PPtr<ProceduralTexture>();
            m_TexturePointers[i] = nullptr;
            MarkUnusable();
            return;
        }
        m_TexturePointers[i] = texture;
        texture->SetMaterial(this);
    }
}

// Copies settings and inputs but not run-time state: the clone starts without linked data, and
// ResolveReferences gives it image slots of its own. Sharing the slots would free their buffers
// twice.
ProceduralMaterial* ProceduralMaterial::Clone(ProceduralMaterial& source)
{
    ProceduralMaterial* clone = static_cast<ProceduralMaterial*>(
        Object::AllocateAndAssignInstanceID(ProceduralMaterial::Factory(kMemBaseObject, kCreateObjectDefault)));
    clone->Reset();
    clone->SetName(source.GetName());
    clone->SetShaderReference(source.GetShaderPPtr());
    clone->CopyPropertiesFromMaterial(source);
    clone->m_SubstancePackage = source.m_SubstancePackage;
    clone->m_PrototypeName = source.m_PrototypeName;
    clone->m_Width = source.m_Width;
    clone->m_Height = source.m_Height;
    clone->m_Textures = source.m_Textures;
    clone->m_AnimationUpdateRate = source.m_AnimationUpdateRate;
    {
        MutexAutoLock lock(SubstanceInputLock());
        clone->m_Inputs = source.m_Inputs;
    }
    clone->m_LoadingBehavior = source.m_LoadingBehavior;
    // The fixed size and seed flag is dropped, and the clone and keep-linked-data flags are added.
    // Source flags of 0x0024 become 0x008C. The other flags carry over, including unusable.
    clone->m_Flags = (source.m_Flags & ~(uint32_t)kProceduralFixedSizeAndSeed) | kProceduralClone | kProceduralKeepLinkedData;
    clone->m_Hash = source.m_Hash;
    clone->ResolveReferences(false);
    return clone;
}

// ---- properties

SubstanceInput* ProceduralMaterial::FindSubstanceInput(const std::string& name)
{
    // The first match wins, and an unknown name gives null. No lock is taken here, so a caller
    // touching the value must hold the input lock for as long as it uses the pointer, which points
    // into m_Inputs and dies if that vector is resized.
    for (SubstanceInput& input : m_Inputs)
        if (input.name == name)
            return &input;
    return nullptr;
}

bool ProceduralMaterial::HasProceduralProperty(const std::string& name)
{
    MutexAutoLock lock(SubstanceInputLock());
    return FindSubstanceInput(name) != nullptr;
}

bool ProceduralMaterial::GetProceduralBoolean(const std::string& name)
{
    MutexAutoLock lock(SubstanceInputLock());
    const SubstanceInput* input = FindSubstanceInput(name);
    // Booleans are stored as 1.0 or 0.0, and exactly 0.5 reads as false. An unknown name also
    // reads as false.
    return input != nullptr && input->value.scalar[0] > 0.5f;
}

float ProceduralMaterial::GetProceduralFloat(const std::string& name)
{
    MutexAutoLock lock(SubstanceInputLock());
    const SubstanceInput* input = FindSubstanceInput(name);
    return input != nullptr ? input->value.scalar[0] : 0.0f;
}

void ProceduralMaterial::GetProceduralVector(const std::string& name, float out[4])
{
    MutexAutoLock lock(SubstanceInputLock());
    const SubstanceInput* input = FindSubstanceInput(name);
    for (int i = 0; i < 4; ++i)
        out[i] = input != nullptr ? input->value.scalar[i] : 0.0f;
}

// Returns the position in the enumeration list, not the stored value, and so mirrors
// SetProceduralEnum. With item values 10, 20 and 30, a stored 20.0 gives 1. An unknown input or a
// value not in the list gives -1.
int32_t ProceduralMaterial::GetProceduralEnum(const std::string& name)
{
    MutexAutoLock lock(SubstanceInputLock());
    const SubstanceInput* input = FindSubstanceInput(name);
    if (input == nullptr)
        return -1;
    const int32_t value = TruncateToInt32(input->value.scalar[0]);
    for (size_t i = 0; i < input->enumValues.size(); ++i)
        if (input->enumValues[i].value == value)
            return (int32_t)i;
    return -1;
}

Texture2D* ProceduralMaterial::GetProceduralTexture(const std::string& name)
{
    // The ID is copied under the lock and resolved after its release, so other threads do not wait
    // for the object lookup.
    int32_t id = 0;
    {
        MutexAutoLock lock(SubstanceInputLock());
        const SubstanceInput* input = FindSubstanceInput(name);
        if (input == nullptr || input->internalType != kSubstanceInputImage)
            return nullptr;
        id = input->value.texture.GetInstanceID();
    }
    return id != 0 ? dynamic_cast<Texture2D*>(Object::IDToPointer(id)) : nullptr;
}

// Unknown names are ignored, and without a service nothing happens. The value is passed on
// unclamped, since SetSubstanceInputValue does the clamping when it stores it.
void ProceduralMaterial::SetProceduralVector(const std::string& name, const float value[4])
{
    MutexAutoLock lock(SubstanceInputLock());
    if (FindSubstanceInput(name) == nullptr)
        return;
    SubstanceValue v;
    std::memcpy(v.scalar, value, sizeof(v.scalar));
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->SetInputValue(this, name, v);
}

void ProceduralMaterial::SetProceduralFloat(const std::string& name, float f)
{
    const float v[4] = {f, 0, 0, 0};
    SetProceduralVector(name, v);
}

void ProceduralMaterial::SetProceduralBoolean(const std::string& name, bool b)
{
    SetProceduralFloat(name, b ? 1.0f : 0.0f);
}

void ProceduralMaterial::SetProceduralEnum(const std::string& name, int32_t index)
{
    MutexAutoLock lock(SubstanceInputLock());
    const SubstanceInput* input = FindSubstanceInput(name);
    // The negative test must come before the cast to size_t, which would turn -1 into a huge
    // index.
    if (input == nullptr || index < 0 || (size_t)index >= input->enumValues.size())
        return;
    SetProceduralFloat(name, (float)input->enumValues[index].value);
}

void ProceduralMaterial::SetProceduralTexture(const std::string& name, Texture2D* texture)
{
    MutexAutoLock lock(SubstanceInputLock());
    // k has to arrive at the slot that ResolveReferences gave this input. That method counts by
    // internalType and this one by type, so both fields must agree on which inputs are images.
    size_t k = 0;
    for (SubstanceInput& input : m_Inputs)
    {
        if (input.name == name)
        {
            if (input.type != 8)
                return;
            // Slots exist once ResolveReferences has run; until then the call is ignored.
            if (k >= m_TextureInputs.size())
                return;
            m_TextureInputs[k].source = texture;
            SubstanceValue v;
            v.texture = PPtr<Texture2D>(texture);
            if (SubstanceSystem* system = GetSubstanceSystem())
                system->SetInputValue(this, name, v);
            return;
        }
        if (input.type == 8)
            ++k;
    }
}

void ProceduralMaterial::CacheProceduralProperty(const std::string& name, bool on)
{
    if (SubstanceInput* input = FindSubstanceInput(name))
        input->flags = on ? (input->flags | kSubstanceInputCached) : (input->flags & ~(uint32_t)kSubstanceInputCached);
}

bool ProceduralMaterial::IsProceduralPropertyCached(const std::string& name)
{
    const SubstanceInput* input = FindSubstanceInput(name);
    return input != nullptr && (input->flags & kSubstanceInputCached) != 0;
}

void ProceduralMaterial::ClearCache()
{
    // The marks are dropped before generation is queued, so the new run finds no input marked as
    // cached.
    for (SubstanceInput& input : m_Inputs)
        input.flags &= ~(uint32_t)kSubstanceInputCached;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueGenerationWithBudget(this);
}

// Brings a value into the form the input accepts, changing just the components its kit type uses.
// Images have zero components and pass through untouched.
void ProceduralMaterial::ClampValue(const SubstanceInput& input, SubstanceValue& value)
{
    if (input.type == 7 && !input.enumValues.empty())
    {
        // A listed value is kept as posted, and an unlisted one becomes the first item. With items
        // 10 and 20, a posted 15 becomes 10.
        const int32_t v = TruncateToInt32(value.scalar[0]);
        for (const SubstanceEnumItem& item : input.enumValues)
            if (item.value == v)
                return;
        value.scalar[0] = (float)input.enumValues[0].value;
        return;
    }
    const int32_t n = GetSubstanceComponentCount(input.internalType);
    const bool integer = IsIntegerType(input.internalType);
    for (int32_t i = 0; i < n; ++i)
    {
        float& c = value.scalar[i];
        // For floats the argument order matters: NaN fails both comparisons and ends up as the
        // maximum. Without the clamp flag a float is left alone.
        if ((input.flags & kSubstanceInputClamp) != 0)
        {
            if (integer)
            {
                // Adding 0.5 before truncating takes 2.6 to 3.1 and then 3; with limits 0 and 2
                // the result is 2. The default limits of about 3.4e38 either way saturate to the
                // int32 range and so do not restrict the value.
                const int32_t rounded = TruncateToInt32(c + 0.5f), minimum = TruncateToInt32(input.minimum), maximum = TruncateToInt32(input.maximum);
                c = (float)(rounded < minimum ? minimum : std::min(rounded, maximum));
            }
            else
                c = input.minimum > c ? input.minimum : std::min(input.maximum, c);
        }
        else if (integer)
            c = (float)TruncateToInt32(c + 0.5f);
    }
}

void ProceduralMaterial::SetSubstanceInputValue(const std::string& name, const SubstanceValue& posted)
{
    bool relink = false;
    {
        MutexAutoLock lock(SubstanceInputLock());
        SubstanceInput* input = FindSubstanceInput(name);
        if (input == nullptr)
            return;
        SubstanceValue value = posted;
        ClampValue(*input, value);
        if (input->type == 8)
            input->value.texture = value.texture;
        else
        {
            // Components beyond the kit type's count keep their old contents, so a two-component
            // input ignores the last two posted numbers.
            const int32_t n = GetSubstanceComponentCount(input->internalType);
            for (int32_t i = 0; i < n; ++i)
                input->value.scalar[i] = value.scalar[i];
        }
        input->flags |= kSubstanceInputChanged;
        if ((m_Flags & kProceduralFixedSizeAndSeed) != 0 && IsFixedReservedInput(name))
        {
            // Clearing the flag before relinking means later changes to the size or seed take the
            // ordinary path, without another relink.
            m_Flags &= ~(uint32_t)kProceduralFixedSizeAndSeed;
            relink = true;
        }
    }
    if (relink)
    {
        // The relink runs after the input lock's scope has ended, so the lock is not held during
        // packing. The old data must be released first, or its reference would be lost when new
        // data is set.
        ReleaseLinkedData();
        std::vector<ProceduralMaterial*> batch{this};
        PackSubstances(batch);
    }
}

// Writes the size straight into the input as given, without the clamping or the changed mark of
// SetSubstanceInputValue.
void ProceduralMaterial::SetOutputSize(int32_t width, int32_t height)
{
    m_Width = width;
    m_Height = height;
    MutexAutoLock lock(SubstanceInputLock());
    if (SubstanceInput* input = FindSubstanceInput("$outputsize"))
    {
        input->value.scalar[0] = (float)width;
        input->value.scalar[1] = (float)height;
    }
}

std::vector<std::string> ProceduralMaterial::GetSubstanceInputNames() const
{
    std::vector<std::string> names;
    for (const SubstanceInput& input : m_Inputs)
        names.push_back(input.name);
    return names;
}

int32_t ProceduralMaterial::GetSubstanceProcessorUsage()
{
    SubstanceSystem* system = GetSubstanceSystem();
    return system != nullptr ? system->GetProcessorUsage() : 1;
}

void ProceduralMaterial::SetSubstanceProcessorUsage(int32_t usage)
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->SetProcessorUsage(usage);
}

void ProceduralMaterial::StopRebuilds()
{
    // This is static and cancels the service's queue, not the jobs of one material.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->CancelQueuedJobs();
}

bool ProceduralMaterial::IsProcessing()
{
    SubstanceSystem* system = GetSubstanceSystem();
    return system != nullptr && system->IsMaterialPending(this);
}

void ProceduralMaterial::SetProceduralCacheSize(int32_t size)
{
    // There is nothing to configure before linking. Afterwards the setting sits in the shared
    // data, so it applies to all materials linked in the same batch.
    if (m_LinkedData == nullptr)
        return;
    m_LinkedData->requestedCacheSize = size;
    // Sizes 0, 1, 2 and 3 map to levels 1, 2, 3 and 3. Anything outside that range, negative
    // numbers included, gives level 0.
    static const int32_t kLevels[4] = {1, 2, 3, 3};
    m_LinkedData->workingBudgetLevel = size >= 0 && size < 4 ? kLevels[size] : 0;
}

int32_t ProceduralMaterial::GetProceduralCacheSize() const
{
    return m_LinkedData != nullptr ? m_LinkedData->workingBudgetLevel : 4;
}

void ProceduralMaterial::ReleaseLinkedData()
{
    if (m_LinkedData != nullptr)
    {
        // The last user frees the data; earlier ones just lower the count. Three sharing materials
        // take it from 3 to 2 to 1, and the third release frees it. A count still at its initial 0
        // is also freed.
        if (m_LinkedData->referenceCount <= 1)
        {
            // The handle goes before the data, so it is never left alive over freed memory.
            if (m_LinkedData->handle != nullptr)
                substanceHandleRelease(m_LinkedData->handle);
            // Data that is not a private copy belongs to the package and must not be freed here.
            if (m_LinkedData->privateCopy && m_LinkedData->data != nullptr)
                KAVRA_FREE(kMemSubstance, const_cast<uint8_t*>(m_LinkedData->data));
            // The struct is freed as raw memory with no destructor call, so it must not gain
            // members that need one.
            KAVRA_FREE(kMemSubstance, m_LinkedData);
        }
        else
            --m_LinkedData->referenceCount;
        m_LinkedData = nullptr;
    }
    MutexAutoLock lock(SubstanceInputLock());
    // A new kit handle knows none of the current values, so each input is marked to be sent again.
    // This happens even when there was no linked data to release.
    for (SubstanceInput& input : m_Inputs)
        input.flags |= kSubstanceInputSendAgain;
}
