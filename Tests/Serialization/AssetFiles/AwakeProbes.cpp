// Classes with the IDs that choose a post-load list; registered for the awake-order tests.
#include "AwakeProbes.h"

namespace AssetFileTest
{
}

void RegisterAwakeProbeClasses()
{
    using namespace AssetFileTest;
    Object::RegisterClass();
    EditorExtension::RegisterClass();
    GameManagerProbe::RegisterClass();
    AudioManagerProbe::RegisterClass();
    TextureProbe::RegisterClass();
    ComponentProbe::RegisterClass();
    RigidbodyProbe::RegisterClass();
    Rigidbody2DProbe::RegisterClass();
    GameObjectProbe::RegisterClass();
    ColliderProbe::RegisterClass();
    AnimatorProbe::RegisterClass();
    TerrainDataProbe::RegisterClass();
    ScriptProbe::RegisterClass();
}
