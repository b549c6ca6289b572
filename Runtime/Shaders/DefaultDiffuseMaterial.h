#pragma once
// The material that objects made by the engine (primitives) draw with when nothing else is set.
class Material;

// The shared default material, made on first use with hide flags 13 and made again when it has been
// destroyed; later calls return the same material while it lives. Null when none could be made.
// Until shaders exist it carries no shader: the shader system binds "Diffuse" (or its fallback).
Material* GetDefaultDiffuseMaterial();
