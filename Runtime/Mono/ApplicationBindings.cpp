// KavraEngine.Application: quitting, paths, versions, the frame-rate cap, the log callback and the
// platform's answers. What lives above the script runtime is reached through ApplicationServices.
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include "Platform/Linux/OpenWithDefaultApplication.h"
#include "Runtime/Foundation/ApplicationPreferences.h"
#include "Runtime/Foundation/FileSystem.h"
#include "Runtime/Foundation/IsAbsolutePath.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/PathNameUtility.h"
#include "Runtime/Foundation/ProductInfo.h"
#include "Runtime/Foundation/StringUtilities.h"
#include "Runtime/Foundation/SystemLanguage.h"
#include "Runtime/Mono/AsyncOperationWrapper.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedInvocation.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Mono/ScriptContentServices.h"
#include "Runtime/Mono/ScriptRuntimeAccess.h"
#include "Runtime/Mono/ScriptThreadAttachment.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ApplicationServices.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialization/SerializedFile.h"

// Also used by the tests, which compute the folders under their own environment.
std::string GetScriptPersistentDataPath();
std::string GetScriptTemporaryCachePath();

namespace
{
// Every character that is not a letter, digit or blank becomes an underscore.
std::string MakePathSafe(std::string name)
{
    for (char& c : name)
        if (!isalnum((unsigned char)c) && c != ' ')
            c = '_';
    return name;
}

// The per-product folder under base, created when missing; empty when there is none.
std::string ProductFolderUnder(const std::string& base)
{
    if (base.empty())
        return std::string();
    std::string company, product;
    if (ProductInfo* info = GetProductInfoPtr())
    {
        company = info->companyName;
        product = info->productName;
    }
    // Without both names there is no product folder (it would be the shared base itself).
    std::string folder;
    if (!company.empty() && !product.empty())
        folder = AppendPathName(AppendPathName(base, MakePathSafe(company)), MakePathSafe(product));
    if (folder.empty() || !IsDirectoryCreated(folder))
        folder = AppendPathName(base, kPlayerApplicationIdentifier);
    return CreateDirectoryRecursive(folder) ? folder : std::string();
}
}

std::string GetScriptPersistentDataPath()
{
    // The per-user cache folder: $XDG_CACHE_HOME/kavra, else ~/.cache/kavra.
    std::string base = GetEnvironmentString("XDG_CACHE_HOME");
    if (base.empty() || base[0] != '/')
    {
        const std::string home = GetEnvironmentString("HOME");
        base = home.empty() ? std::string() : AppendPathName(home, ".cache");
    }
    return ProductFolderUnder(base.empty() ? base : AppendPathName(base, "kavra"));
}

std::string GetScriptTemporaryCachePath()
{
    return ProductFolderUnder(GetEnvironmentString("TMPDIR"));
}

namespace
{
void Application_Quit()
{
    SetApplicationQuitRequested(true);
}

void Application_CancelQuit()
{
    SetApplicationQuitRequested(false);
}

int32_t Application_get_levelCount()
{
    return GetLevelCountService();
}

float Application_GetStreamProgressForLevelByName(MonoString*)
{
    return 1.0f;
}

float Application_GetStreamProgressForLevel(int32_t index)
{
    return index >= 0 && index < GetLevelCountService() ? 1.0f : 0.0f;
}

int32_t Application_get_streamedBytes()
{
    return 0;
}

mono_bool Application_CanStreamedLevelBeLoaded(int32_t index)
{
    return index >= 0 && index < GetLevelCountService() ? 1 : 0;
}

int32_t Application_get_loadedLevel()
{
    return GetLoadedLevelIndexService();
}

MonoString* Application_get_loadedLevelName()
{
    return CreateScriptingStringFromStdString(GetLoadedLevelNameService());
}

// The level loader installs itself in the content services; without it no level loads (null).
MonoObject* Application_LoadLevelAsync(MonoString* name, int32_t index, mono_bool additive, mono_bool mustCompleteNextFrame)
{
    ScriptContentServices* services = GetScriptContentServices();
    if (services == nullptr)
        return nullptr;
    const std::string levelName = ScriptingStringRefToStdString(name);
    return WrapScriptAsyncOperation(services->LoadLevelAsync(levelName, index, additive != 0, mustCompleteNextFrame != 0));
}

mono_bool Application_get_isLoadingLevel()
{
    return IsLoadingLevelService() ? 1 : 0;
}

mono_bool Application_CanStreamedLevelBeLoadedByName(MonoString* name)
{
    return CanLoadLevelByNameService(ScriptingStringRefToStdString(name)) ? 1 : 0;
}

MonoString* Application_get_dataPath()
{
    const std::string bundle = GetBundlePathService();
    const std::string contents = bundle.empty() ? bundle : AppendPathName(bundle, "Contents");
    // A data folder from elsewhere (-dataFolder) is the one the game's files come from.
    const std::string data = GetDataFolderService();
    if (!data.empty() && data != AppendPathName(contents, "Data"))
        return CreateScriptingStringFromStdString(data);
    return CreateScriptingStringFromStdString(contents);
}

MonoString* Application_get_streamingAssetsPath()
{
    const std::string data = GetDataFolderService();
    return CreateScriptingStringFromStdString(data.empty() ? data : AppendPathName(data, "StreamingAssets"));
}

int32_t Application_get_backgroundLoadingPriority()
{
    return GetBackgroundLoadingPriorityService();
}

void Application_set_backgroundLoadingPriority(int32_t priority)
{
    if (priority != GetBackgroundLoadingPriorityService())
        SetBackgroundLoadingPriorityService(priority);
}

// The player answers requests; without it nothing can be asked (null).
MonoObject* Application_RequestUserAuthorization(int32_t modes)
{
    ScriptContentServices* services = GetScriptContentServices();
    return services != nullptr ? WrapScriptAsyncOperation(services->RequestUserAuthorization(modes)) : nullptr;
}

mono_bool Application_HasUserAuthorization(int32_t modes)
{
    return HasUserAuthorizationService(modes) ? 1 : 0;
}

void Application_ReplyToUserAuthorizationRequest(mono_bool reply)
{
    ReplyToUserAuthorizationRequestService(reply != 0);
}

int32_t Application_GetUserAuthorizationRequestMode_Internal()
{
    return GetUserAuthorizationRequestModeService();
}

mono_bool Application_get_isPlaying()
{
    return IsWorldPlaying() ? 1 : 0;
}

mono_bool Application_get_false()
{
    return 0;
}

int32_t Application_get_platform()
{
    return 1;
}

void Application_CaptureScreenshot(MonoString* filename, int32_t superSize)
{
    std::string path = ScriptingStringRefToStdString(filename);
    if (!IsAbsolutePath(path))
        path = AppendPathName(GetCurrentDirectory(), path);
    RequestScreenshot(path, superSize);
}

mono_bool Application_get_runInBackground()
{
    return GetRunInBackgroundService() ? 1 : 0;
}

void Application_set_runInBackground(mono_bool value)
{
    if (GetRunInBackgroundService() != (value != 0))
        SetRunInBackgroundService(value != 0);
}

void Application_DontDestroyOnLoad(MonoObject* object)
{
    if (Object* target = ResolveScriptObject<Object>(object))
        KeepAcrossLevelLoadsService(target->GetInstanceID());
}

MonoString* Application_get_persistentDataPath()
{
    return CreateScriptingStringFromStdString(GetScriptPersistentDataPath());
}

MonoString* Application_get_temporaryCachePath()
{
    return CreateScriptingStringFromStdString(GetScriptTemporaryCachePath());
}

// Only a hosting web page fills these, and web security host URL.
MonoString* Application_get_emptyString()
{
    return CreateScriptingString("");
}

void Application_Internal_ExternalCall(MonoString* script)
{
    const std::string text = ScriptingStringRefToStdString(script);
    LogStringFormat("External Call: %s", text.c_str());
}

MonoString* Application_get_kavraVersion()
{
    return CreateScriptingString(kSerializedFileVersionText);
}

int32_t Application_GetBuildKavraVersion()
{
    return (int32_t)GetNumericVersion(GetBuildVersionService());
}

int32_t Application_GetNumericKavraVersion(MonoString* version)
{
    return (int32_t)GetNumericVersion(ScriptingStringRefToStdString(version));
}

void Application_OpenURL(MonoString* url)
{
    OpenURL(ScriptingStringRefToStdString(url));
}

void Application_CommitSuicide(int32_t mode)
{
    if (mode == 0)
    {
        printf("Committing suicide -- Intentionally Dereferencing NULL pointer\n");
        fflush(stdout);
        raise(SIGSEGV);
        abort();
    }
    else if (mode == 1)
        LogMessage("Intentionally caused fatal error", 0, __FILE__, __LINE__, 0x8011, 0, 0);
    else if (mode == 2)
        abort();
}

int32_t Application_get_targetFrameRate()
{
    return GetTargetFrameRate();
}

void Application_set_targetFrameRate(int32_t rate)
{
    SetTargetFrameRate(rate);
}

int32_t Application_get_systemLanguage()
{
    return GetSystemLanguage();
}

int32_t Application_get_internetReachability()
{
    return 2;
}

// Hands every log entry to the managed Application.CallLogCallback. With a threaded callback this
// runs on any thread: such a thread is attached before anything managed is made for it.
void ForwardLogToScripts(const std::string& message, const std::string& stackTrace, LogType type)
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->callLogCallback == nullptr)
        return;
    void* token = BeginScriptingThreadCall();
    if (token != nullptr || IsCurrentThreadAttachedToScripting())
    {
        ManagedInvocation invocation(common->callLogCallback);
        invocation.arguments.AddString(message.c_str());
        invocation.arguments.AddString(stackTrace.c_str());
        invocation.arguments.AddInt((int32_t)type);
        invocation.InvokeNoException();
    }
    EndScriptingThreadCall(token);
}

void Application_SetLogCallbackDefined(mono_bool defined, mono_bool threaded)
{
    SetScriptLogHandler(defined != 0 ? &ForwardLogToScripts : nullptr, threaded != 0);
}

const InternalCallEntry kApplicationBindings[] = {
    {"KavraEngine.Application::Quit", (const void*)&Application_Quit},
    {"KavraEngine.Application::CancelQuit", (const void*)&Application_CancelQuit},
    {"KavraEngine.Application::get_loadedLevel", (const void*)&Application_get_loadedLevel},
    {"KavraEngine.Application::get_loadedLevelName", (const void*)&Application_get_loadedLevelName},
    {"KavraEngine.Application::LoadLevelAsync", (const void*)&Application_LoadLevelAsync},
    {"KavraEngine.Application::get_isLoadingLevel", (const void*)&Application_get_isLoadingLevel},
    {"KavraEngine.Application::get_levelCount", (const void*)&Application_get_levelCount},
    {"KavraEngine.Application::GetStreamProgressForLevelByName",
     (const void*)&Application_GetStreamProgressForLevelByName},
    {"KavraEngine.Application::GetStreamProgressForLevel", (const void*)&Application_GetStreamProgressForLevel},
    {"KavraEngine.Application::get_streamedBytes", (const void*)&Application_get_streamedBytes},
    {"KavraEngine.Application::CanStreamedLevelBeLoadedByName",
     (const void*)&Application_CanStreamedLevelBeLoadedByName},
    {"KavraEngine.Application::CanStreamedLevelBeLoaded", (const void*)&Application_CanStreamedLevelBeLoaded},
    {"KavraEngine.Application::get_isPlaying", (const void*)&Application_get_isPlaying},
    {"KavraEngine.Application::get_isEditor", (const void*)&Application_get_false},
    {"KavraEngine.Application::get_isWebPlayer", (const void*)&Application_get_false},
    {"KavraEngine.Application::get_platform", (const void*)&Application_get_platform},
    {"KavraEngine.Application::CaptureScreenshot", (const void*)&Application_CaptureScreenshot},
    {"KavraEngine.Application::get_runInBackground", (const void*)&Application_get_runInBackground},
    {"KavraEngine.Application::set_runInBackground", (const void*)&Application_set_runInBackground},
    {"KavraEngine.Application::DontDestroyOnLoad", (const void*)&Application_DontDestroyOnLoad},
    {"KavraEngine.Application::get_dataPath", (const void*)&Application_get_dataPath},
    {"KavraEngine.Application::get_streamingAssetsPath", (const void*)&Application_get_streamingAssetsPath},
    {"KavraEngine.Application::get_persistentDataPath", (const void*)&Application_get_persistentDataPath},
    {"KavraEngine.Application::get_temporaryCachePath", (const void*)&Application_get_temporaryCachePath},
    {"KavraEngine.Application::get_srcValue", (const void*)&Application_get_emptyString},
    {"KavraEngine.Application::get_absoluteURL", (const void*)&Application_get_emptyString},
    {"KavraEngine.Application::Internal_ExternalCall", (const void*)&Application_Internal_ExternalCall},
    {"KavraEngine.Application::get_kavraVersion", (const void*)&Application_get_kavraVersion},
    {"KavraEngine.Application::GetBuildKavraVersion", (const void*)&Application_GetBuildKavraVersion},
    {"KavraEngine.Application::GetNumericKavraVersion", (const void*)&Application_GetNumericKavraVersion},
    {"KavraEngine.Application::get_webSecurityEnabled", (const void*)&Application_get_false},
    {"KavraEngine.Application::get_webSecurityHostUrl", (const void*)&Application_get_emptyString},
    {"KavraEngine.Application::OpenURL", (const void*)&Application_OpenURL},
    {"KavraEngine.Application::CommitSuicide", (const void*)&Application_CommitSuicide},
    {"KavraEngine.Application::get_targetFrameRate", (const void*)&Application_get_targetFrameRate},
    {"KavraEngine.Application::set_targetFrameRate", (const void*)&Application_set_targetFrameRate},
    {"KavraEngine.Application::get_systemLanguage", (const void*)&Application_get_systemLanguage},
    {"KavraEngine.Application::SetLogCallbackDefined", (const void*)&Application_SetLogCallbackDefined},
    {"KavraEngine.Application::get_backgroundLoadingPriority",
     (const void*)&Application_get_backgroundLoadingPriority},
    {"KavraEngine.Application::set_backgroundLoadingPriority",
     (const void*)&Application_set_backgroundLoadingPriority},
    {"KavraEngine.Application::get_internetReachability", (const void*)&Application_get_internetReachability},
    {"KavraEngine.Application::RequestUserAuthorization", (const void*)&Application_RequestUserAuthorization},
    {"KavraEngine.Application::HasUserAuthorization", (const void*)&Application_HasUserAuthorization},
    {"KavraEngine.Application::ReplyToUserAuthorizationRequest",
     (const void*)&Application_ReplyToUserAuthorizationRequest},
    {"KavraEngine.Application::GetUserAuthorizationRequestMode_Internal",
     (const void*)&Application_GetUserAuthorizationRequestMode_Internal},
};
} // namespace

void RegisterApplicationBindings()
{
    RegisterInternalCallTable(kApplicationBindings,
                              int(sizeof(kApplicationBindings) / sizeof(kApplicationBindings[0])));
}
