/*
 * Connects the GUI element classes to the engine: class callbacks, script call tables and the hook
 * through which a camera draws its GUI layer. Registration only stores function pointers; the
 * registry is made later by GUILayer's class callback.
 */
#include "Runtime/GUIElements/GUIElementsModule.h"

#include "Runtime/GUIElements/GUIElement.h"
#include "Runtime/GUIElements/GUIElementBindings.h"
#include "Runtime/GUIElements/GUIText.h"
#include "Runtime/GUIElements/GraphicsDrawTextureBindings.h"
#include "Runtime/GUIElements/GUITexture.h"
#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/ModuleClassRegistration.h"
#include "Runtime/Rendering/GUILayerHooks.h"

namespace
{
void RenderGUILayer(Behaviour& layer)
{
    // The hook is handed a plain Behaviour; one that is not a GUILayer is ignored.
    if (GUILayer* guiLayer = dynamic_cast<GUILayer*>(&layer))
        guiLayer->Render();
}
} // namespace

void InstallGUIElementHooks()
{
    GetGUILayerHooks().renderGUILayer = &RenderGUILayer;
}

void RegisterModule_GUIElements()
{
    SetCoreClassCallbacks(ClassID_GUIElement, &GUIElement::RegisterClass, nullptr, nullptr, nullptr);
    // This pair creates and deletes the registry all elements share; without it, additions are
    // dropped.
    SetCoreClassCallbacks(ClassID_GUILayer, &GUILayer::RegisterClass, &GUILayer::InitializeClass, nullptr,
                          &GUILayer::CleanupClass);
    SetCoreClassCallbacks(ClassID_GUIText, &GUIText::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_GUITexture, &GUITexture::RegisterClass, nullptr, nullptr, &GUITexture::CleanupClass);
    AddModuleICallRegistration(&RegisterGUIElementBindings);
    AddModuleICallRegistration(&RegisterGraphicsDrawTextureBindings);
    InstallGUIElementHooks();
}
