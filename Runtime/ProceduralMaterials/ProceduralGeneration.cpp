// The per-material side of a generation: the main-thread requests that lead to one, and the
// worker's steps that send inputs and outputs to the kit, compute, and hand results over.
#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Gfx/Image.h"
#include "Runtime/Gfx/TextureFormat.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"
#include "Runtime/Textures/Texture2D.h"

// Requests on a material end as work queued on the SubstanceSystem, a link from Reinitialize or a
// generation from RebuildTextures, and StartGeneration then does the kit work. It pushes inputs
// and outputs twice, first for real and then as hints, carrying the set of altered package UIDs
// and the changed flag through the four calls to decide whether anything is computed. Input flags
// are the state shared between the two sides, so they are touched under SubstanceInputLock. An
// image input finds its m_TextureInputs slot by its rank among the image inputs, so the order of
// m_Inputs and of the slots must agree.
bool GetTextureInputFormat(uint32_t kitFormat, int32_t& imageFormat, bool& sixteenBit)
{
    // Only the 16-bit cases have to set the flag after this. An unknown format returns false with
    // imageFormat untouched, so the caller must test the result before using it.
    sixteenBit = false;
    switch (kitFormat)
    {
        case 0: imageFormat = kTexFormatRGBA32; return true;
        case 8: imageFormat = kTexFormatRGB24; return true;
        case 16: imageFormat = kTexFormatRGBA32; sixteenBit = true; return true;
        case 24: imageFormat = kTexFormatRGB24; sixteenBit = true; return true;
        case 1: imageFormat = kTexFormatDXT1; return true;
        case 9: imageFormat = kTexFormatDXT3; return true;
        case 17: imageFormat = kTexFormatDXT5; return true;
        case 12: imageFormat = kTexFormatAlpha8; return true;
        default: return false;
    }
}

void ProceduralMaterial::RebuildTextures()
{
    // A clone still refers to the textures of the material it was copied from, so it first gets
    // its own. Reinitialize queues a link instead of a generation and clears the flag, so the next
    // call takes the normal path below.
    if ((m_Flags & kProceduralClone) != 0)
    {
        Reinitialize();
        return;
    }
    if (IsWorldPlaying() && m_LoadingBehavior == kProceduralLoadBaked)
        return;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueGeneration(this);
}

bool ProceduralMaterial::RebuildTexturesImmediately()
{
    // The request may queue a generation, queue a link (for a clone) or queue nothing (baked while
    // playing). The wait follows in each case, and without a system the result is false.
    RebuildTextures();
    SubstanceSystem* system = GetSubstanceSystem();
    return system != nullptr && system->WaitForMaterial(this);
}

void ProceduralMaterial::Reinitialize()
{
    // Cleared before the early return, so a baked material in a playing world stops being a clone
    // yet keeps the texture references it has.
    m_Flags &= ~(uint32_t)kProceduralClone;
    if (IsWorldPlaying() && m_LoadingBehavior == kProceduralLoadBaked)
        return;
    for (PPtr<ProceduralTexture>& reference : m_Textures)
    {
        // A reference whose object is missing or of another type becomes null, so code walking the
        // textures has to expect null entries.
        ProceduralTexture* source = dynamic_cast<ProceduralTexture*>(Object::IDToPointer(reference.GetInstanceID()));
        ProceduralTexture* copy = source != nullptr ? ProceduralTexture::CreateForMaterial(*source, *this) : nullptr;
        reference = PPtr<ProceduralTexture>(copy);
    }
    // These raw pointers still name the source material's textures, so they are dropped before
    // references are resolved against the new copies.
    m_TexturePointers.clear();
    {
        MutexAutoLock lock(SubstanceInputLock());
        // Sends each input's value again, even one that did not change. The lock is the one
        // ApplyInputs holds while it reads and clears these flags.
        for (SubstanceInput& input : m_Inputs)
            input.flags |= kSubstanceInputSendAgain;
    }
    ResolveReferences(false);
    // Set before the link is queued, so the flag is already in place when the link is processed.
    if (m_LoadingBehavior == kProceduralLoadNothing)
        m_Flags |= kProceduralGenerateAfterLinking;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueLink(this);
}

void ProceduralMaterial::UpdateAnimation(float time)
{
    if (m_AnimationUpdateRate <= 0)
        return;
    // The rate is in milliseconds: with a rate of 100 and a last time of 2.0, the next update
    // comes once time passes 2.1. A time below the last one updates at once, otherwise a clock
    // that was set back would stall the animation until it caught up.
    if (time < m_LastTime || time > m_LastTime + (float)m_AnimationUpdateRate / 1000.0f)
    {
        m_LastTime = time;
        const float value[4] = {time, 0, 0, 0};
        SetProceduralVector("$time", value);
        RebuildTextures();
    }
}

void ProceduralMaterial::ReloadAll(bool unload, bool reload)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedObjects(ClassID_ProceduralMaterial, &ids, true);
    // Sorting by instance ID makes the order of the loop independent of the order in which the
    // objects were found.
    std::sort(ids.begin(), ids.end());
    SubstanceSystem* system = GetSubstanceSystem();
    if (!ids.empty() && system != nullptr)
        system->WaitForLoadBatch(nullptr);
    for (int32_t id : ids)
    {
        ProceduralMaterial* material = dynamic_cast<ProceduralMaterial*>(Object::IDToPointerNoLoad(id));
        if (material == nullptr)
            continue;
        for (ProceduralTexture* texture : material->m_TexturePointers)
            if (texture != nullptr)
                texture->ResetUploadedSize();
        // Baked materials are not regenerated here, and neither is any material when the call only
        // unloads: their device textures are released, uploaded again or both, as the arguments
        // ask. The other materials get their content back through a new generation.
        if (material->m_LoadingBehavior == kProceduralLoadBaked || (unload && !reload))
        {
            for (ProceduralTexture* texture : material->m_TexturePointers)
            {
                if (texture == nullptr)
                    continue;
                if (unload)
                    texture->ReleaseDeviceTexture(true);
                if (reload)
                    texture->ReuploadDeviceTexture();
            }
        }
        else
            material->RebuildTextures();
    }
    if (system != nullptr)
    {
        // The processor usage is 3 only while the queued work is waited for; the value held in
        // previous is set again afterwards.
        int32_t previous = 1;
        system->ExchangeProcessorUsage(previous, 3);
        system->WaitForLoadBatch(nullptr);
        system->SetProcessorUsage(previous);
    }
}

// Returns true when the material is unusable, was served wholly from the cache or went through a
// computation, even one whose start failed and was logged. Returns false when the system or kit
// handle is missing or when nothing needed computing.
bool ProceduralMaterial::StartGeneration(std::map<ProceduralTexture*, SubstanceTexture>& outputs)
{
    if (IsUnusable())
        return true;
    SubstanceSystem* system = GetSubstanceSystem();
    SubstanceHandle* handle = GetKitHandle();
    if (system == nullptr || handle == nullptr)
        return false;
    system->ApplyBudgetForCurrentJob();
    std::set<uint32_t> cached;
    if (LoadOutputsFromCache(cached))
        return true;
    std::set<uint32_t> altered;
    bool changed = false;
    // The order matters. The real input pass collects the altered UIDs that the output pass
    // selects from, and leaves the input flags set. The hint pass reads those flags again, raises
    // changed and clears them. For example, a changed input that alters UID 7 puts 7 in the set,
    // the texture with package UID 7 is pushed, and changed leads to a computation. If 7 is in
    // cached and nothing else is altered, the output list is empty and changed ends false.
    ApplyInputs(changed, false, altered);
    // A readable material treats all its textures as altered and computes below whatever changed
    // says.
    if ((m_Flags & kProceduralReadable) != 0)
        for (ProceduralTexture* texture : m_TexturePointers)
            if (texture != nullptr)
                altered.insert(texture->GetPackageUID());
    ApplyOutputs(changed, false, altered, cached);
    ApplyInputs(changed, true, altered);
    ApplyOutputs(changed, true, altered, cached);
    if ((m_Flags & kProceduralReadable) != 0 || changed)
    {
        if (substanceHandleCompute(handle, 0) != 0)
            ErrorStringObject("Failed to start substance computation", GetInstanceID());
        substanceHandleFlush(handle);
        SaveOutputsToCache(outputs, cached);
        return true;
    }
    substanceHandleFlush(handle);
    return false;
}

void ProceduralMaterial::ApplyInputs(bool& changed, bool hintPass, std::set<uint32_t>& altered)
{
    SubstanceHandle* handle = GetKitHandle();
    MutexAutoLock lock(SubstanceInputLock());
    size_t k = 0;
    for (SubstanceInput& input : m_Inputs)
    {
        const bool image = input.internalType == kSubstanceInputImage;
        // The slot is taken and k advanced before any skip below, so inputs that are passed over
        // do not shift later images. With the inputs float, image, int, image, the two images get
        // slots 0 and 1.
        const size_t slot = k;
        if (image)
            ++k;
        if ((m_Flags & kProceduralFixedSizeAndSeed) != 0 && (input.name == "$outputsize" || input.name == "$randomseed"))
            continue;
        if (!hintPass)
        {
            // Flags are only read in this pass, because the hint pass needs them to find the same
            // inputs.
            if ((input.flags & (kSubstanceInputChanged | kSubstanceInputSendAgain)) == 0)
                continue;
            int32_t result = 0;
            bool sent = true;
            const int32_t t = input.internalType;
            if (t >= 0 && t <= 3)
                result = substanceHandlePushSetInput(handle, 0, input.internalIndex, (uint32_t)t, input.value.scalar, nullptr);
            else if (t == 4 || t == 8 || t == 9 || t == 10)
            {
                // Values are held as floats, but these types are pushed as integers, so all four
                // components are converted however many the type uses.
                int32_t ints[4];
                for (int i = 0; i < 4; ++i)
                    ints[i] = TruncateToInt32(input.value.scalar[i]);
                result = substanceHandlePushSetInput(handle, 0, input.internalIndex, (uint32_t)t, ints, nullptr);
            }
            else if (image)
            {
                if (slot < m_TextureInputs.size())
                    result = substanceHandlePushSetInput(handle, 0, input.internalIndex, (uint32_t)t,
                                                         m_TextureInputs[slot].descriptor, nullptr);
                else
                {
                    ErrorStringObject("failed to apply substance input image", GetInstanceID());
                    sent = false;
                }
            }
            else
            {
                ErrorStringObject("unsupported substance input type", GetInstanceID());
                sent = false;
            }
            if (sent && result != 0)
                ErrorStringObject("Failed to apply substance input", GetInstanceID());
            altered.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
            continue;
        }
        // A cached input raises changed on each generation, as its cached flag is not cleared
        // here. Alone it adds nothing to altered, so ApplyOutputs can still reset changed when no
        // output is selected.
        if ((input.flags & (kSubstanceInputChanged | kSubstanceInputCached)) != 0)
        {
            if ((input.flags & kSubstanceInputNoHint) == 0 &&
                substanceHandlePushSetInput(handle, kSubstanceFlagHint, input.internalIndex, (uint32_t)input.internalType,
                                            nullptr, nullptr) != 0)
                ErrorStringObject("Failed to apply substance input as hint", GetInstanceID());
            changed = true;
            input.flags &= ~(uint32_t)kSubstanceInputChanged;
        }
        if ((input.flags & kSubstanceInputSendAgain) != 0)
        {
            changed = true;
            input.flags &= ~(uint32_t)kSubstanceInputSendAgain;
        }
    }
}

void ProceduralMaterial::ApplyOutputs(bool& changed, bool hintPass, std::set<uint32_t>& altered,
                                      const std::set<uint32_t>& cached)
{
    uint32_t flags = kSubstanceFlagHint | kSubstanceFlagByUID;
    if (!hintPass)
    {
        flags = kSubstanceFlagByUID;
        // A texture with zero width has no image yet, so it is requested even if no input altered
        // it.
        for (ProceduralTexture* texture : m_TexturePointers)
            if (texture != nullptr && texture->GetImageWidth() == 0)
            {
                altered.insert(texture->GetPackageUID());
                changed = true;
            }
    }
    SubstanceSystem* system = GetSubstanceSystem();
    // Rebuilt by each pass and keyed by output UID, whereas altered and cached hold package UIDs.
    // The system must exist here, which StartGeneration checks before calling.
    std::map<uint32_t, ProceduralTexture*>& current = system->GetCurrentOutputs();
    current.clear();
    std::vector<uint32_t> list;
    for (ProceduralTexture* texture : m_TexturePointers)
    {
        if (texture == nullptr)
            continue;
        const uint32_t key = texture->GetPackageUID();
        if (altered.count(key) != 0 && cached.count(key) == 0)
        {
            current[texture->GetOutputUID()] = texture;
            list.push_back(texture->GetOutputUID());
        }
    }
    // With no output to produce, earlier changes are forgotten, so the hint pass selects nothing
    // either and no computation is started on their account.
    if (list.empty())
    {
        altered.clear();
        changed = false;
        return;
    }
    if (substanceHandlePushOutputs(GetKitHandle(), flags, list.data(), (uint32_t)list.size(), nullptr) != 0)
        ErrorStringObject("Failed to apply substance texture outputs", GetInstanceID());
}

void ProceduralMaterial::ApplyTextureInput(uint32_t inputIndex, const SubstanceTextureInputRequest& request)
{
    MutexAutoLock lock(SubstanceInputLock());
    size_t k = 0;
    const SubstanceInput* found = nullptr;
    // The loop stops before counting the match itself, so k ends as the number of image inputs
    // ahead of it, the same slot that ApplyInputs uses.
    for (const SubstanceInput& input : m_Inputs)
    {
        if (input.internalIndex == inputIndex)
        {
            found = &input;
            break;
        }
        if (input.internalType == kSubstanceInputImage)
            ++k;
    }
    if (found == nullptr || k >= m_TextureInputs.size())
    {
        ErrorStringObject("Failed to push Substance texture input", GetInstanceID());
        return;
    }
    int32_t imageFormat = 0;
    bool sixteenBit = false;
    if (!GetTextureInputFormat(request.pixelFormat, imageFormat, sixteenBit))
    {
        ErrorStringObject("Failed to push Substance texture input : unsupported format", GetInstanceID());
        return;
    }
    TextureInputSlot& slot = m_TextureInputs[k];
    const int32_t width = request.level0Width, height = request.level0Height;
    // The upper bound also keeps both sizes within the 16-bit descriptor fields they are cast to
    // below.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
    {
        ErrorStringObject("Failed to push Substance texture input", GetInstanceID());
        return;
    }
    // Used only for the 16-bit formats, 16 with four channels and 24 with three, so its value does
    // not matter for the others.
    const int channels = request.pixelFormat == 16 ? 4 : 3;
    // Storage and descriptor are rebuilt only when size or format differ or the image has no
    // pixels; otherwise just the content is refreshed in place and the descriptor's pointer stays
    // valid.
    if (slot.request.level0Width != width || slot.request.level0Height != height ||
        slot.request.pixelFormat != request.pixelFormat || !slot.image->HasPixels())
    {
        slot.request = request;
        std::memset(slot.descriptor, 0, sizeof(*slot.descriptor));
        slot.descriptor->level0Width = (uint16_t)width;
        slot.descriptor->level0Height = (uint16_t)height;
        slot.descriptor->pixelFormat = request.pixelFormat;
        slot.descriptor->channelsOrder = 0;
        slot.descriptor->mipmapCount = request.mipmapCount;
        slot.image->Reformat(width, height, imageFormat);
        if (slot.buffer != nullptr)
            KAVRA_FREE(kMemSubstance, slot.buffer);
        slot.buffer = nullptr;
        if (sixteenBit)
        {
            // Two bytes per channel: 256 x 256 in format 16 takes 256 * 256 * 4 * 2 = 524288
            // bytes. The cast comes first so that the product is formed in size_t.
            slot.buffer = static_cast<uint16_t*>(MallocWithLabel((size_t)width * height * channels * 2, 16, kMemSubstance,
                                                                 kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
            if (slot.buffer == nullptr)
            {
                ErrorStringObject("Could not allocate memory for textureInput.buffer (ApplyTextureInput)", GetInstanceID());
                return;
            }
        }
        // The descriptor borrows memory owned by the slot, so that memory must outlive the kit's
        // use of it. For 16-bit formats the image is only the 8-bit staging copy.
        slot.descriptor->buffer = sixteenBit ? (const void*)slot.buffer : (const void*)slot.image->GetData();
    }
    Image& image = *slot.image;
    if (!image.HasPixels())
        return;
    const bool compressed = IsCompressedTextureFormat(imageFormat);
    // Without a source texture, each byte becomes 0xFF, which is opaque white in the uncompressed
    // colour formats.
    if (slot.source == nullptr)
    {
        std::memset(image.GetData(), 0xFF, (size_t)CalculateImageSize(width, height, imageFormat));
    }
    else if (!compressed && slot.source->ExtractImage(image, true, 0))
        image.MirrorRows();
    else
    {
        ErrorStringObject("Incorrect ProceduralMaterial input", GetInstanceID());
        if (slot.source->GetRawImageData() != nullptr)
            ErrorStringObject("ProceduralMaterial: Texture input is compressed in undecompressable format, you should switch it to RAW, then reimport the material",
                              slot.source->GetInstanceID());
        else
            ErrorStringObject("ProceduralMaterial: Unexpected error (Texture input is not in RAM), try a reimport",
                              slot.source->GetInstanceID());
        // An uncompressed image gets opaque red, so a failed input shows up in the result instead
        // of leaving stale pixels.
        if (!compressed)
            image.Fill(ColorRGBA32(255, 0, 0, 255));
    }
    if (sixteenBit && slot.buffer != nullptr)
    {
        const uint8_t* pixels = image.GetData();
        const size_t values = (size_t)width * height * channels;
        const int stride = imageFormat == kTexFormatRGBA32 ? 4 : 3;
        // Multiplying by 257 repeats the byte in both halves and maps the full range exactly: 0
        // stays 0, 128 becomes 32896 and 255 becomes 65535. Here i counts 16-bit values and texel
        // counts pixels, so with three channels texel 2 reads bytes 6 to 8 and writes values 6 to
        // 8.
        for (size_t i = 0, texel = 0; i < values; i += channels, ++texel)
            for (int c = 0; c < channels; ++c)
                slot.buffer[i + c] = (uint16_t)(pixels[texel * stride + c] * 257);
    }
}
