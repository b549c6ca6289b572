#pragma once
// Defines a class's transfer entry points; included by the class's source file, where the
// transfer kinds are complete. Each entry runs the class's Transfer, which first transfers its
// base; the tree builder's and the converting reader's entries wrap the fields in a root "Base" node typed with the class name.
#include "Runtime/Objects/ObjectDefines.h"
#include "Runtime/Serialization/ConvertingReader.h"
#include "Runtime/Serialization/DirectReader.h"
#include "Runtime/Serialization/DirectReaderSwapped.h"
#include "Runtime/Serialization/DirectWriter.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#define KAVRA_IMPLEMENT_SERIALIZE(TYPE) \
    void TYPE::TransferEntry(DirectWriter& transfer) { Transfer(transfer); } \
    void TYPE::TransferEntry(DirectReader& transfer) { Transfer(transfer); } \
    void TYPE::TransferEntry(ReferenceRemapTransfer& transfer) { Transfer(transfer); } \
    void TYPE::TransferEntry(TypeTreeBuilder& transfer) \
    { \
        transfer.BeginTransfer("Base", TYPE::GetClassStringStatic(), this, 0); \
        Transfer(transfer); \
        transfer.EndTransfer(); \
    } \
    void TYPE::TransferEntry(DirectReaderSwapped& transfer) { Transfer(transfer); } \
    void TYPE::TransferEntry(ConvertingReader& transfer) \
    { \
        if (transfer.BeginTransfer("Base", TYPE::GetClassStringStatic(), this, 0) == kNotFound) \
            return; \
        Transfer(transfer); \
        transfer.EndTransfer(); \
    }
