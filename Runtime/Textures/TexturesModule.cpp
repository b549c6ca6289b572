#include "Runtime/Textures/TexturesModule.h"

#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

void RegisterModule_Textures()
{
    SetCoreClassCallbacks(ClassID_Texture, &Texture::RegisterClass, nullptr, nullptr, nullptr);
    SetCoreClassCallbacks(ClassID_Texture2D, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
}
