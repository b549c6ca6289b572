#pragma once
// The textures module's entry: puts its classes' callbacks on the core class roster.
void RegisterModule_Textures();
