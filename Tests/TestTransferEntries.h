#pragma once
// In-class transfer entry points for test classes defined in headers or anonymous namespaces,
// matching what KAVRA_IMPLEMENT_SERIALIZE gives engine classes.
#include "Runtime/Objects/ObjectSerializeDefines.h"

#define KAVRA_TEST_TRANSFER_ENTRIES(TYPE) \
    void TransferEntry(DirectWriter& t) override { Transfer(t); } \
    void TransferEntry(DirectReader& t) override { Transfer(t); } \
    void TransferEntry(ReferenceRemapTransfer& t) override { Transfer(t); } \
    void TransferEntry(TypeTreeBuilder& t) override \
    { \
        t.BeginTransfer("Base", #TYPE, this, 0); \
        Transfer(t); \
        t.EndTransfer(); \
    } \
    void TransferEntry(DirectReaderSwapped& t) override { Transfer(t); } \
    void TransferEntry(ConvertingReader& t) override \
    { \
        if (t.BeginTransfer("Base", #TYPE, this, 0) == kNotFound) \
            return; \
        Transfer(t); \
        t.EndTransfer(); \
    }
