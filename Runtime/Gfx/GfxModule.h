#pragma once
// The graphics device layer's entry: publishes what lower layers read of the device.
void RegisterModule_Gfx();
