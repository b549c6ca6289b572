#include "Runtime/Shaders/CGProgram.h"

#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(CGProgram)

// The stored form is the text asset's, under this class's name.
template<class TransferFunction>
void CGProgram::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

CGProgram::~CGProgram() = default;
