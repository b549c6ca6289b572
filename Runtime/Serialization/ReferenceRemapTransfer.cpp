#include "Runtime/Serialization/ReferenceRemapTransfer.h"

ReferenceRemapTransfer::ReferenceRemapTransfer(uint32_t flags, bool readPPtrs, ReferenceRemapFunctor* functor)
    : TransferBase(flags), m_Functor(functor), m_MetaFlagStack(kMemTempAlloc), m_ReadPPtrs(readPPtrs)
{
    m_MetaFlagStack.reserve(4);
    m_MetaFlagStack.push_back(0u);
}
