/*
 * Hands the core class roster the address of each script-side class's RegisterClass function,
 * paired with that class's ID.
 */
#include "Runtime/Mono/MonoModule.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Objects/CoreClassRoster.h"

void RegisterModule_Mono()
{
    // In each call the ID and the function must belong to the same class; the other three
    // callbacks are null.
    SetCoreClassCallbacks(ClassID_TextAsset, &TextAsset::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_MonoScript, &MonoScript::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_MonoManager, &MonoManager::RegisterClass, nullptr, nullptr, nullptr);
}
