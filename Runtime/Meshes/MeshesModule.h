#pragma once
// The meshes module's entry: puts its classes' callbacks on the core class roster.
void RegisterModule_Meshes();
