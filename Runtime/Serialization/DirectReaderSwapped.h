#pragma once
// DirectReader for data written on a machine of the other byte order: every 2, 4 and 8-byte value
// and every count is reversed; containers are filled element by element.
#include "Runtime/Serialization/DirectReaderBase.h"

class DirectReaderSwapped : public DirectReaderBase<DirectReaderSwapped, true>
{
public:
    explicit DirectReaderSwapped(uint32_t flags) : DirectReaderBase(flags) {}
};
