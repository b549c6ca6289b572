/*
 * Holds a fixed list of built-in resources and turns it into a sorted table that maps a name and
 * class to an instance ID. RegisterBuiltinResourceTable fills the table through RegisterResource,
 * and GetResource searches it with the same ordering function, so insertion and look-up must go on
 * sharing that function. The single manager is created by the start-up hook or by the first
 * access, whichever comes first. Registering stores IDs only; the object itself is asked for in
 * GetResource.
 */
#include "Runtime/Player/BuiltinResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/InitializeAndCleanup.h"
#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetFileManager.h"

const char kBuiltinResourceFile[] = "Library/kavra default resources";

namespace
{
BuiltinResourceManager* s_Manager = nullptr;
// Tells a filled table from a manager that merely exists, since GetBuiltinResourceManager can
// create an empty one at any time.
bool s_Registered = false;

// clang-format off
const BuiltinResourceRow kBuiltinRows[] = {
    {"Shader", "Shadow-ScreenBlur.shader", 60},
    {"Shader", "Camera-DepthTexture.shader", 61},
    {"Shader", "Camera-DepthNormalTexture.shader", 62},
    {"Shader", "Internal-PrePassLighting.shader", 63},
    {"Shader", "Internal-PrePassCollectShadows.shader", 64},
    {"Shader", "Internal-CombineDepthNormals.shader", 65},
    {"Shader", "Internal-BlitCopy.shader", 66},
    {"Shader", "Shadow-ScreenBlurRotated.shader", 67},
    {"Shader", "Internal-Clear.shader", 68},
    {"Shader", "Internal-Flare.shader", 102},
    {"Shader", "Internal-Halo.shader", 105},
    {"Shader", "Internal-GUITextureClip.shader", 9000},
    {"Shader", "Internal-GUITextureClipText.shader", 9001},
    {"Shader", "Internal-GUITexture.shader", 9002},
    {"Shader", "Internal-GUITextureBlit.shader", 9003},
    {"Shader", "Font.shader", 10101},
    {"Shader", "Sprites-Default.shader", 10753},
    {"Texture2D", "Soft.psd", 10001},
    {"Texture2D", "Arial.ttf", 10103},
    {"Texture2D", "EscToExit_back.png", 10401},
    {"Texture2D", "EscToExit_text.png", 10402},
    {"Texture2D", "WarningSign.psd", 10411},
    {"Texture2D", "GameSkin/box.png", 11001},
    {"Texture2D", "GameSkin/button active.png", 11002},
    {"Texture2D", "GameSkin/button hover.png", 11003},
    {"Texture2D", "GameSkin/button on hover.png", 11004},
    {"Texture2D", "GameSkin/button on.png", 11005},
    {"Texture2D", "GameSkin/button.png", 11006},
    {"Texture2D", "GameSkin/horizontal scrollbar thumb.png", 11007},
    {"Texture2D", "GameSkin/horizontal scrollbar.png", 11008},
    {"Texture2D", "GameSkin/horizontalslider.png", 11009},
    {"Texture2D", "GameSkin/slider thumb active.png", 11010},
    {"Texture2D", "GameSkin/slider thumb.png", 11011},
    // The name as the data has always had it.
    {"Texture2D", "GameSkin/slidert humb hover.png", 11012},
    {"Texture2D", "GameSkin/toggle active.png", 11013},
    {"Texture2D", "GameSkin/toggle hover.png", 11014},
    {"Texture2D", "GameSkin/toggle on hover.png", 11015},
    {"Texture2D", "GameSkin/toggle on.png", 11016},
    {"Texture2D", "GameSkin/toggle on active.png", 11017},
    {"Texture2D", "GameSkin/toggle.png", 11018},
    {"Texture2D", "GameSkin/vertical scrollbar thumb.png", 11019},
    {"Texture2D", "GameSkin/vertical scrollbar.png", 11020},
    {"Texture2D", "GameSkin/verticalslider.png", 11021},
    {"Texture2D", "GameSkin/window on.png", 11022},
    {"Texture2D", "GameSkin/window.png", 11023},
    {"Texture2D", "GameSkin/textfield.png", 11024},
    {"Texture2D", "GameSkin/textfield on.png", 11025},
    {"Texture2D", "GameSkin/textfield hover.png", 11026},
    {"Material", "Arial.ttf", 10100},
    {"Material", "Sprites-Default.mat", 10754},
    {"Font", "Arial.ttf", 10102},
    {"Mesh", "Cube.fbx", 10202},
    {"Mesh", "New-Cylinder.fbx", 10206},
    {"Mesh", "New-Sphere.fbx", 10207},
    {"Mesh", "New-Capsule.fbx", 10208},
    {"Mesh", "New-Plane.fbx", 10209},
    {"Mesh", "Quad.fbx", 10210},
    {"Mesh", "icosphere.fbx", 10211},
    {"Mesh", "icosahedron.fbx", 10212},
    {"Mesh", "pyramid.fbx", 10213},
    {"Mesh", "Sphere.fbx", 10200},
    {"Mesh", "Cylinder.fbx", 10203},
    {"Mesh", "Plane.fbx", 10204},
    {"Mesh", "Capsule.fbx", 10205},
    {"MonoBehaviour", "GameSkin/GameSkin.guiskin", 11000},
    {"MonoScript", "DeveloperConsole", 11998},
    {"MonoScript", "UserAuthorizationDialog", 11999},
    {"MonoScript", "Terrain", 12000},
    {"MonoScript", "GUISkin", 12001},
};
// clang-format on

void CreateBuiltinResourceManager()
{
    // The null check lets the start-up hook and GetBuiltinResourceManager both call this without
    // replacing a manager that already holds rows.
    if (s_Manager == nullptr)
        s_Manager = KAVRA_NEW(BuiltinResourceManager, kMemResource)();
}

void DestroyBuiltinResourceManager()
{
    if (s_Manager != nullptr)
        KAVRA_DELETE(s_Manager, kMemResource);
    // Reset with the manager, because the rows go away with it and the table has to be registered
    // again.
    s_Registered = false;
}

RegisterRuntimeInitializeAndCleanup s_RegisterBuiltinResources(CreateBuiltinResourceManager,
                                                               DestroyBuiltinResourceManager);

// The sort order of the table: name by bytes first, class ID as the tie-breaker. The tie-breaker
// matters because names repeat: "Arial.ttf" is listed as a Texture2D, a Material and a Font, and
// each needs its own row.
bool Before(const BuiltinResourceManager::Resource& row, const char* name, int32_t classID)
{
    const int order = strcmp(row.name.c_str(), name);
    return order < 0 || (order == 0 && row.classID < classID);
}
}

const BuiltinResourceRow* GetBuiltinResourceRows(size_t& count)
{
    // Counted from the array itself, so a row added to the list needs no other change here.
    count = sizeof(kBuiltinRows) / sizeof(kBuiltinRows[0]);
    return kBuiltinRows;
}

void RegisterBuiltinResourceTable()
{
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    // Rows from an earlier run are dropped first, so a repeated call cannot leave entries behind
    // that carry old instance IDs.
    manager.ClearResources();
    manager.SetResourceFile(kBuiltinResourceFile);
    AssetFileManager* files = GetAssetFileManagerPtr();
    for (const BuiltinResourceRow& row : kBuiltinRows)
    {
        const int32_t classID = Object::StringToClassID(row.className);
        // Without an asset-file manager the ID is 0. The row is still added, so a later
        // GetResource for it logs an error instead of treating the name as unknown.
        const int32_t instanceID =
            files != nullptr ? files->GetInstanceIDFromPathAndFileID(kBuiltinResourceFile, row.localFileID) : 0;
        // The rows are listed by class, not in table order; RegisterResource puts each one in its
        // sorted place.
        manager.RegisterResource(row.name, classID, row.localFileID, instanceID);
    }
    s_Registered = true;
}

bool AreBuiltinResourcesRegistered()
{
    return s_Registered;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    // Guarantees that the reference below is valid even when this is called before the start-up
    // hook has run.
    CreateBuiltinResourceManager();
    return *s_Manager;
}

void BuiltinResourceManager::RegisterResource(const char* name, int32_t classID, int32_t localFileID,
                                              int32_t instanceID)
{
    // The value 0 is a placeholder that lower_bound requires; the lambda ignores it and compares
    // with the captured name and classID. The result is the first row not before that pair.
    auto at = std::lower_bound(m_Resources.begin(), m_Resources.end(), 0, [&](const Resource& row, int) {
        return Before(row, name, classID);
    });
    // A row that is not before the pair may still be a different one, so name and class are both
    // checked before it is overwritten.
    if (at != m_Resources.end() && at->name == name && at->classID == classID)
    {
        // Name and class are the sort key and stay as they are, so updating in place cannot
        // disturb the order.
        at->localFileID = localFileID;
        at->instanceID = instanceID;
        return;
    }
    // Inserting at the lower bound keeps the table sorted without a separate sort. The name is
    // copied into the row, so the caller's text need not outlive the call.
    m_Resources.insert(at, Resource{name, classID, localFileID, instanceID});
}

Object* BuiltinResourceManager::GetResource(int32_t classID, const std::string& name)
{
    auto at = std::lower_bound(m_Resources.begin(), m_Resources.end(), 0, [&](const Resource& row, int) {
        return Before(row, name.c_str(), classID);
    });
    // The class must equal the row's class here. Asking for "Cube.fbx" with any class ID other
    // than that of Mesh ends at this return, with no error logged.
    if (at == m_Resources.end() || at->name != name || at->classID != classID)
        return nullptr;
    // An ID of 0 means registration found no object for the row, so the look-up is skipped and the
    // error below is reported.
    if (at->instanceID != 0)
    {
        Object* object = Object::IDToPointer(at->instanceID);
        // Looser than the row match: an object of a derived class is accepted too. The check
        // protects callers that cast the result to the class they asked for.
        if (object != nullptr && Object::IsDerivedFromClassID(object->GetClassID(), classID))
            return object;
    }
    ErrorStringFormat("The resource %s could not be loaded from the resource file!", name.c_str());
    return nullptr;
}
