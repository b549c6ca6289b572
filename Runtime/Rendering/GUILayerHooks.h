#pragma once
// What a camera needs of the GUI layer, which lives in a higher layer: its module fills the hook;
// until then cameras draw no GUI elements.
class Behaviour;

struct GUILayerHooks
{
    // Draws the screen-space elements for the camera of the layer's game object.
    void (*renderGUILayer)(Behaviour& layer) = nullptr;
};

GUILayerHooks& GetGUILayerHooks();
