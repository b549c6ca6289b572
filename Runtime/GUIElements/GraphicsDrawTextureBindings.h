#pragma once
// KavraEngine.Graphics::DrawTexture: drawing a texture as a flat rectangle is the GUI layer's
// DrawGUITexture, so the call is registered here, beside the rest of Graphics' calls below.
void RegisterGraphicsDrawTextureBindings();
