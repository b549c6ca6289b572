#pragma once
// The shaders and materials module's entry: puts its classes' callbacks on the core class roster.
void RegisterModule_Shaders();
