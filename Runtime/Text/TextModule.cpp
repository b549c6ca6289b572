/*
 * Connects fonts and text meshes to the rest of the engine by handing out function pointers.
 * Registration sets the class callbacks, queues the script call tables and then installs the
 * hooks. From then on other systems call in: level loading and device teardown flush the text
 * caches, a device restore resets the dynamic fonts, the frame steps advance font usage and evict
 * unused layouts, and font code can flush layouts or rebuild the text meshes.
 */
#include "Runtime/Text/TextModule.h"

#include "Runtime/Gfx/GfxDeviceSetup.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontBindings.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshBindings.h"

namespace
{
// The device goes (re-creation, shutdown): meshes built with its resources go with it.
void FlushTextCachesBeforeTearDown()
{
    FlushTextCaches();
}

// A re-created device lost the dynamic textures' texels.
void ResetDynamicFontsAfterRestore(uint32_t restoreFlags)
{
    // Other restore flags leave the fonts alone, as their textures still hold their glyphs.
    if ((restoreFlags & kGfxRestoreTextures) != 0)
        ResetAllDynamicFonts();
}
void FlushGeneratedTextMeshes()
{
    GeneratedTextMeshCache::Flush();
}

void EvictUnusedTextMeshes()
{
    GeneratedTextMeshCache::EvictUnused();
}
} // namespace

void InstallTextHooks()
{
    GetLevelLoadingHooks().flushTextMeshCache = &FlushTextCaches;
    AddGfxDeviceTearDownCallback(&FlushTextCachesBeforeTearDown);
    AddGfxDeviceRestoreCallback(&ResetDynamicFontsAfterRestore);
    GetPlayerFrameSteps().advanceFontUsageFrame = &AdvanceFontUsageFrame;
    // This frame step is the one that evicts generated text meshes, whatever its name suggests.
    GetPlayerFrameSteps().releaseStaleGUIStates = &EvictUnusedTextMeshes;
    GetFontTextHooks().flushGeneratedTextMeshCache = &FlushGeneratedTextMeshes;
    GetFontTextHooks().refreshTextMeshes = &TextMesh::ApplyToAllTextMeshes;
}

void RegisterModule_Text()
{
    SetCoreClassCallbacks(ClassID_Font, &Font::RegisterClass, &FontEngine::Initialize, nullptr, &FontEngine::Cleanup);
    SetCoreClassCallbacks(ClassID_TextMesh, &TextMesh::RegisterClass, &TextMesh::InitializeClass, nullptr, nullptr);
    AddModuleICallRegistration(&RegisterFontBindings);
    AddModuleICallRegistration(&RegisterTextMeshBindings);
    InstallTextHooks();
}
