#pragma once
// What cameras need of the skybox, which lives in the lights layer above: the material a camera
// clears with (its own skybox component's, else the level's) and the drawing of it. Null members
// until that layer installs them: cameras then have no skybox.
class Camera;
class Material;

struct SkyboxHooks
{
    Material* (*getSkyboxMaterial)(const Camera& camera) = nullptr;
    void (*drawSkybox)(Material& material, const Camera& camera) = nullptr;
};

SkyboxHooks& GetSkyboxHooks();
