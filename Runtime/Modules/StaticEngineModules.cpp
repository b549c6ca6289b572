#include "Runtime/Modules/StaticEngineModules.h"

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Gfx/GfxModule.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/GUIElements/GUIElementsModule.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/InputModule.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoModule.h"
#include "Runtime/Network/NetworkModule.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Player/DownloadCache.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterialsModule.h"
#include "Runtime/Main/GameCenter.h"
#include "Runtime/Player/PlayerScriptContentServices.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/SettingsModule.h"
#include "Runtime/Player/WWWModule.h"
#include "Runtime/Rendering/RenderingModule.h"
#include "Runtime/Shaders/ShadersModule.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
// The script runtime replaces assemblies and wrappers only with background loading finished and its
// thread stopped.
void FinishBackgroundLoading()
{
    GetPreloadManager().FinishAllOperations();
    ShutdownPreloadManager();
}
}

void RegisterStaticEngineModules()
{
    // Navigation first: it only adds its class callbacks, which run after every module is listed.
    RegisterModule_Navigation();
    // Layer order: a module may rely on those below it being registered.
    RegisterModule_Mono();
    SetStopBackgroundLoadingFunction(&FinishBackgroundLoading);
    // Scripts reach asynchronous operations and built-in resources through the player.
    InstallPlayerScriptContentServices();
    RegisterModule_Settings();
    RegisterModule_WWW();
    RegisterModule_DownloadCache();
    RegisterModule_Gfx();
    RegisterModule_Shaders();
    RegisterModule_Textures();
    RegisterModule_Meshes();
    RegisterModule_Rendering();
    RegisterModule_Lighting();
    RegisterModule_Text();
    RegisterModule_IMGUI();
    RegisterModule_GUIElements();
    RegisterModule_Particles();
    RegisterModule_Physics();
    RegisterModule_Physics2D();
    RegisterModule_Animation();
    RegisterModule_Terrain();
    RegisterModule_Audio();
    RegisterModule_Network();
    RegisterModule_ProceduralMaterials();
    RegisterModule_Input();
    // The shell's game-services bridge (script calls and its end-of-frame step).
    RegisterModule_GameCenter();
}

namespace
{
// Installed before main, so the first engine start-up of the program finds the list.
const bool s_Installed = (SetStaticEngineModules(&RegisterStaticEngineModules), true);
}
