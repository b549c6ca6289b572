#pragma once
// The transfer kinds the entry points of KAVRA_IMPLEMENT_TRANSFER_ENTRIES instantiate.
#include "Runtime/Objects/ObjectTransferEntries.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
