// KavraEngine.WWW and KavraEngine.KavraLogWriter: downloads as scripts see them. The managed
// object keeps the native download (one reference) in its first field.
#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/UnicodeConversion.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/WWW.h"
#include "Runtime/Player/WWWAssetBundle.h"

namespace
{
WWW* PeekDownload(MonoObject* self)
{
    WWW* www = nullptr;
    if (self != nullptr)
        memcpy(&www, reinterpret_cast<char*>(self) + sizeof(MonoObject), sizeof(www));
    return www;
}

void StoreDownload(MonoObject* self, WWW* www)
{
    memcpy(reinterpret_cast<char*>(self) + sizeof(MonoObject), &www, sizeof(www));
}

// The download of the object; raises when it was disposed. Called first in every binding, before
// anything with a destructor exists.
WWW* Download(MonoObject* self)
{
    WWW* www = PeekDownload(self);
    if (www == nullptr)
        RaiseNullExceptionFormatted("WWW class has already been disposed.");
    return www;
}

bool IsCachedDownload(WWW* www)
{
    if (www->GetType() != kWWWTypeCached)
        return false;
    ErrorString("WWWCached data can only be accessed using the assetBundle property!");
    return true;
}

void RaiseIfPolicyRefused(WWW* www)
{
    if (www->GetAccessPolicy() != kWWWAccessAllowed)
        RaiseSecurityException("No valid crossdomain policy available to allow access");
}

MonoClass* ByteClass()
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return common != nullptr && common->byteClass != nullptr ? common->byteClass : mono_get_byte_class();
}

void WWW_InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* headerStrings)
{
    if (self == nullptr)
        RaiseNullException();
    WWW::Headers headers;
    int32_t count = GetScriptingArrayLengthSafe(headerStrings);
    // Pairs of name and value while two entries remain; a later pair of the same name wins.
    for (int32_t i = 0; i + 1 < count; i += 2)
    {
        MonoString* name = reinterpret_cast<MonoString*>(GetScriptingArrayObjectElement(headerStrings, i));
        MonoString* value = reinterpret_cast<MonoString*>(GetScriptingArrayObjectElement(headerStrings, i + 1));
        headers[ScriptingStringToUTF8(name)] = ScriptingStringToUTF8(value);
    }
    const void* post = nullptr;
    int64_t postSize = -1;
    if (postData != nullptr)
    {
        post = GetScriptingArrayStart(postData);
        postSize = GetScriptingArrayLength(postData);
    }
    std::string text = ScriptingStringToUTF8(url);
    WWW* previous = PeekDownload(self);
    StoreDownload(self, WWW::Create(text.c_str(), post, postSize, headers));
    if (previous != nullptr)
        previous->Release();
}

void WWW_CtorCached(MonoObject* self, MonoString* url, int32_t version, uint32_t crc)
{
    if (self == nullptr)
        RaiseNullException();
    std::string text = ScriptingStringToUTF8(url);
    WWWCachedCreator* creator = GetWWWCachedCreator();
    WWW* www = creator != nullptr ? creator(text.c_str(), version, crc)
                                  : WWW::Create(text.c_str(), nullptr, -1, WWW::Headers(), false, version, crc);
    WWW* previous = PeekDownload(self);
    StoreDownload(self, www);
    if (previous != nullptr)
        previous->Release();
}

void WWW_DestroyWWW(MonoObject* self, mono_bool cancel)
{
    WWW* www = PeekDownload(self);
    if (www == nullptr)
        return;
    StoreDownload(self, nullptr);
    if (cancel)
        www->Cancel();
    www->Release();
}

mono_bool WWW_enforceWebSecurityRestrictions()
{
    return false;
}

MonoString* WWW_get_responseHeadersString(MonoObject* self)
{
    WWW* www = Download(self);
    return CreateScriptingStringFromStdString(www->GetResponseHeaders());
}

MonoArray* WWW_get_bytes(MonoObject* self)
{
    WWW* www = Download(self);
    if (IsCachedDownload(www))
        return nullptr;
    RaiseIfPolicyRefused(www);
    if (!www->CanReadData())
        return CreateScriptingArray(ByteClass(), 0);
    size_t size = www->GetSize();
    const uint8_t* data = www->GetData();
    if (data == nullptr)
        size = 0;
    if (size > (size_t)INT32_MAX)
        RaiseOutOfRangeException("The download is too large for a byte array");
    MonoArray* bytes = CreateScriptingArray(ByteClass(), (int32_t)size);
    if (bytes != nullptr && size > 0)
        memcpy(GetScriptingArrayStart(bytes), data, size);
    return bytes;
}

int32_t WWW_get_size(MonoObject* self)
{
    WWW* www = Download(self);
    if (!www->CanReadData())
        return 0;
    size_t size = www->GetSize();
    return size > (size_t)INT32_MAX ? INT32_MAX : (int32_t)size;
}

MonoString* WWW_get_error(MonoObject* self)
{
    WWW* www = Download(self);
    std::string error = www->GetError();
    if (error.empty())
        return nullptr;
    return CreateScriptingStringFromBytes(error.data(), (int32_t)error.size());
}

// UTF-8 to UTF-16 with the engine's conversion: lenient, a leading byte-order mark skipped,
// illegal input gives the empty string.
MonoString* TextFromBytes(const uint8_t* data, size_t size)
{
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
    {
        data += 3;
        size -= 3;
    }
    if (size == 0)
        return mono_string_new_utf16(mono_domain_get(), nullptr, 0);
    std::vector<uint16_t> units(size);
    size_t count = 0;
    if (!ConvertUTF8ToUTF16Buffer((const char*)data, size, units.data(), count) || count > (size_t)INT32_MAX)
        count = 0;
    return mono_string_new_utf16(mono_domain_get(), units.data(), (int32_t)count);
}

MonoString* WWW_get_text(MonoObject* self)
{
    WWW* www = Download(self);
    if (IsCachedDownload(www))
        return nullptr;
    RaiseIfPolicyRefused(www);
    if (!www->CanReadData())
        return CreateScriptingString("");
    size_t size = www->GetSize();
    const uint8_t* data = www->GetData();
    if (size > (size_t)INT32_MAX)
        RaiseOutOfRangeException("The download is too large for a string");
    return TextFromBytes(data, data != nullptr ? size : 0);
}

MonoObject* WWW_GetTexture(MonoObject* self, mono_bool markNonReadable)
{
    WWW* www = Download(self);
    if (IsCachedDownload(www))
        return nullptr;
    WWWTextureHooks& hooks = GetWWWTextureHooks();
    if (hooks.createTexture == nullptr)
        return nullptr;
    Object* texture = hooks.createTexture(*www, www->CanReadData(), markNonReadable != 0);
    if (texture != nullptr && www->GetAccessPolicy() != kWWWAccessAllowed)
        SetScreenReadable(false);
    return texture != nullptr ? GetOrCreateScriptingWrapper(texture) : nullptr;
}

void WWW_LoadImageIntoTexture(MonoObject* self, MonoObject* textureWrapper)
{
    WWW* www = Download(self);
    if (IsCachedDownload(www) || !www->CanReadData())
        return;
    WWWTextureHooks& hooks = GetWWWTextureHooks();
    // Without the texture subsystem there is nothing to load into.
    if (hooks.asTexture2D == nullptr || hooks.loadImageIntoTexture == nullptr)
        return;
    Object* object = GetCachedPtrFromManagedWrapper(textureWrapper);
    if (object == nullptr)
        object = ScriptingWrapperToObject(textureWrapper, ClassID_Object);
    Object* texture = hooks.asTexture2D(object);
    if (texture == nullptr)
        RaiseNullException();
    hooks.loadImageIntoTexture(*www, *texture);
    if (www->GetAccessPolicy() != kWWWAccessAllowed)
        SetScreenReadable(false);
}

MonoObject* WWW_GetAudioClip(MonoObject* self, mono_bool threeD, mono_bool stream, int32_t audioType)
{
    WWW* www = Download(self);
    AudioModuleInterface* audio = GetAudioInterface();
    if (audio == nullptr || IsCachedDownload(www))
        return nullptr;
    Object* clip = audio->CreateAudioClipFromDownload(*www, threeD != 0, stream != 0, audioType);
    return clip != nullptr ? GetOrCreateScriptingWrapper(clip) : nullptr;
}

MonoObject* WWW_get_movie(MonoObject* self)
{
    WWW* www = Download(self);
    if (IsCachedDownload(www))
        return nullptr;
    AudioModuleInterface* audio = GetAudioInterface();
    if (audio == nullptr)
        return nullptr;
    Object* movie = audio->CreateMovieTexture(*www);
    return movie != nullptr ? GetOrCreateScriptingWrapper(movie) : nullptr;
}

MonoObject* WWW_get_oggVorbis(MonoObject* self)
{
    WWW* www = Download(self);
    AudioModuleInterface* audio = GetAudioInterface();
    if (audio == nullptr)
        return nullptr;
    if (!audio->IsSupportedAudioType("ogg"))
    {
        ErrorString("Streaming of 'ogg' on this platform is not supported");
        return nullptr;
    }
    if (IsCachedDownload(www) || !www->CanReadData())
        return nullptr;
    Object* clip = audio->CreateAudioClipFromData(*www);
    return clip != nullptr ? GetOrCreateScriptingWrapper(clip) : nullptr;
}

void WWW_LoadKavraWeb(MonoObject* self)
{
    WWW* www = Download(self);
    if (!www->CanReadData())
        return;
    RaiseIfPolicyRefused(www);
    LogStringFormat("Requested loading kavra web file %s. This will only be loaded in the web player.",
                    MaskURLForLog(www->GetUrl()).c_str());
}

mono_bool WWW_get_isDone(MonoObject* self)
{
    return Download(self)->IsDone();
}

MonoString* WWW_GetURL(MonoString* url)
{
    WWW* www;
    {
        std::string text = ScriptingStringToUTF8(url);
        www = WWW::Create(text.c_str(), nullptr, -1, WWW::Headers());
    }
    if (www->GetAccessPolicy() != kWWWAccessAllowed)
    {
        www->Release();
        RaiseSecurityException("No valid crossdomain policy available to allow access");
    }
    MonoString* result;
    if (www->CanReadData())
    {
        size_t size = www->GetSize();
        const uint8_t* data = www->GetData();
        result = data != nullptr && size <= (size_t)INT32_MAX ? CreateScriptingStringFromBytes((const char*)data, (int32_t)size)
                                                              : CreateScriptingString("");
    }
    else
        result = CreateScriptingString("");
    www->Release();
    return result;
}

float WWW_get_progress(MonoObject* self)
{
    return Download(self)->GetProgress();
}

float WWW_get_uploadProgress(MonoObject* self)
{
    return Download(self)->GetUploadProgress();
}

int32_t WWW_get_bytesDownloaded(MonoObject* self)
{
    size_t size = Download(self)->GetSize();
    return size > (size_t)INT32_MAX ? INT32_MAX : (int32_t)size;
}

MonoString* WWW_get_url(MonoObject* self)
{
    return CreateScriptingString(Download(self)->GetUrl());
}

MonoObject* WWW_get_assetBundle(MonoObject* self)
{
    WWW* www = Download(self);
    Object* bundle = GetAssetBundleFromDownload(*www);
    return bundle != nullptr ? GetOrCreateScriptingWrapper(bundle) : nullptr;
}

int32_t WWW_get_threadPriority(MonoObject* self)
{
    return Download(self)->GetThreadPriority();
}

void WWW_set_threadPriority(MonoObject* self, int32_t priority)
{
    Download(self)->SetThreadPriority(priority);
}

void KavraLogWriter_WriteStringToKavraLog(MonoString* text)
{
    if (text == nullptr)
        return;
    std::string utf8 = ScriptingStringToUTF8(text);
    ConsolePrintf("%s", utf8.c_str());
}

const InternalCallEntry kWWWBindings[] = {
    {"KavraEngine.WWW::InitWWW", (const void*)&WWW_InitWWW},
    {"KavraEngine.WWW::.ctor", (const void*)&WWW_CtorCached},
    {"KavraEngine.WWW::DestroyWWW", (const void*)&WWW_DestroyWWW},
    {"KavraEngine.WWW::enforceWebSecurityRestrictions", (const void*)&WWW_enforceWebSecurityRestrictions},
    {"KavraEngine.WWW::get_responseHeadersString", (const void*)&WWW_get_responseHeadersString},
    {"KavraEngine.WWW::get_bytes", (const void*)&WWW_get_bytes},
    {"KavraEngine.WWW::get_size", (const void*)&WWW_get_size},
    {"KavraEngine.WWW::get_error", (const void*)&WWW_get_error},
    {"KavraEngine.WWW::get_text", (const void*)&WWW_get_text},
    {"KavraEngine.WWW::GetTexture", (const void*)&WWW_GetTexture},
    {"KavraEngine.WWW::LoadImageIntoTexture", (const void*)&WWW_LoadImageIntoTexture},
    {"KavraEngine.WWW::GetAudioClip", (const void*)&WWW_GetAudioClip},
    {"KavraEngine.WWW::get_movie", (const void*)&WWW_get_movie},
    {"KavraEngine.WWW::get_oggVorbis", (const void*)&WWW_get_oggVorbis},
    {"KavraEngine.WWW::LoadKavraWeb", (const void*)&WWW_LoadKavraWeb},
    {"KavraEngine.WWW::get_isDone", (const void*)&WWW_get_isDone},
    {"KavraEngine.WWW::GetURL", (const void*)&WWW_GetURL},
    {"KavraEngine.WWW::get_progress", (const void*)&WWW_get_progress},
    {"KavraEngine.WWW::get_uploadProgress", (const void*)&WWW_get_uploadProgress},
    {"KavraEngine.WWW::get_bytesDownloaded", (const void*)&WWW_get_bytesDownloaded},
    {"KavraEngine.WWW::get_url", (const void*)&WWW_get_url},
    {"KavraEngine.WWW::get_assetBundle", (const void*)&WWW_get_assetBundle},
    {"KavraEngine.WWW::get_threadPriority", (const void*)&WWW_get_threadPriority},
    {"KavraEngine.WWW::set_threadPriority", (const void*)&WWW_set_threadPriority},
    {"KavraEngine.KavraLogWriter::WriteStringToKavraLog", (const void*)&KavraLogWriter_WriteStringToKavraLog},
};
} // namespace

void RegisterWWWBindings()
{
    RegisterInternalCallTable(kWWWBindings, (int)(sizeof(kWWWBindings) / sizeof(kWWWBindings[0])));
}
