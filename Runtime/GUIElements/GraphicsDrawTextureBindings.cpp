#include "Runtime/GUIElements/GraphicsDrawTextureBindings.h"

#include <mono/metadata/object.h>

#include "Runtime/GUIElements/DrawGUITexture.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptBindingSelf.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// The managed argument record, field for field (the managed struct is sequential).
struct DrawTextureArguments
{
    Rectf screenRect;
    MonoObject* texture;
    Rectf sourceRect;
    int32_t leftBorder, rightBorder, topBorder, bottomBorder;
    ColorRGBA32 color;
    MonoObject* material;
};

// A null or destroyed texture reaches DrawGUITexture as none, which reports it; a null material is
// the shared one.
void Graphics_DrawTexture(const DrawTextureArguments* arguments)
{
    if (arguments == nullptr)
        return;
    Texture* texture = ResolveScriptObject<Texture>(arguments->texture);
    Material* material = ResolveScriptObject<Material>(arguments->material);
    DrawGUITexture(arguments->screenRect, texture, arguments->sourceRect, arguments->leftBorder,
                   arguments->rightBorder, arguments->topBorder, arguments->bottomBorder, arguments->color, material);
}

const InternalCallEntry kGraphicsDrawTextureBindings[] = {
    {"KavraEngine.Graphics::DrawTexture", (const void*)&Graphics_DrawTexture},
};
} // namespace

void RegisterGraphicsDrawTextureBindings()
{
    RegisterInternalCallTable(kGraphicsDrawTextureBindings,
                              int(sizeof(kGraphicsDrawTextureBindings) / sizeof(kGraphicsDrawTextureBindings[0])));
}
