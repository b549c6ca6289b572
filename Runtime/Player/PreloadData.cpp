/*
 * Serializes the preload list after the base class's own data and registers the class under its
 * ID, leaving the other three callbacks null.
 */
#include "Runtime/Player/PreloadData.h"

#include "Runtime/Objects/CoreClassRoster.h"
#include "Runtime/Objects/ObjectSerializeDefines.h"

KAVRA_IMPLEMENT_SERIALIZE(PreloadData)

template<class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
}

void RegisterPreloadDataClass()
{
    SetCoreClassCallbacks(ClassID_PreloadData, &PreloadData::RegisterClass, nullptr, nullptr, nullptr);
}
