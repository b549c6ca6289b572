#include "Runtime/Rendering/Camera.h"

#include "Runtime/Serialization/ConvertingReader.h"

void Camera::InitializeClass()
{
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
}
