#pragma once
// The camera scripts and the player loop call the main one.
class Camera;

// The first enabled camera on an active game object tagged "MainCamera"; null when none.
Camera* FindMainCamera();
