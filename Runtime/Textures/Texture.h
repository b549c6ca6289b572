#pragma once
// The base of every texture asset: a named object with a size in pixels.
#include "Runtime/Objects/NamedObject.h"

class Texture : public NamedObject
{
    KAVRA_DECLARE_OBJECT_CLASS(Texture, NamedObject)

public:
    Texture(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // Width and height in pixels.
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
};
