#pragma once
// What every transfer kind starts with (the flags word and the user-data pointer) and the operations
// that most kinds leave empty. Nothing here is virtual: each class's Transfer is compiled per kind.
#include <cstdint>

#include "Runtime/Serialization/TransferFlags.h"

class TransferBase
{
public:
    explicit TransferBase(uint32_t flags) : m_Flags(flags) {}

    uint32_t GetFlags() const { return m_Flags; }
    // References are file-relative (flag 0x1).
    bool NeedsInstanceIDRemapping() const { return (m_Flags & TransferInstructionFlags::kReadWriteFromSerializedFile) != 0; }
    bool IsCloningObject() const { return (m_Flags & TransferInstructionFlags::kIsCloningObject) != 0; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }

    // Kinds that move values into the object from data.
    bool IsReading() const { return false; }
    // Kinds that move values from the object into data.
    bool IsWriting() const { return false; }
    // Reference fields are set by the transfer.
    bool IsReadingPPtr() const { return false; }
    // Reference fields are read by the transfer.
    bool IsWritingPPtr() const { return false; }
    bool IsRemapPPtrTransfer() const { return false; }

    // The direct kinds and the reference walk only ever see the current layout.
    void SetVersion(int) {}
    bool IsCurrentVersion() const { return true; }
    bool IsOldVersion(int) const { return false; }
    bool IsVersionSmallerOrEqual(int) const { return false; }
    // A direct stream holds every field; only the converting reader can find one absent.
    bool DidReadLastProperty() const { return true; }

    // Adds meta flags to the node of the record being transferred (type trees only).
    void AddMetaFlag(uint32_t) {}
    void BeginTransfer(const char*, const char*, void*, uint32_t) {}
    void EndTransfer() {}
    void Align() {}

protected:
    uint32_t m_Flags;
    void* m_UserData = nullptr;
};
