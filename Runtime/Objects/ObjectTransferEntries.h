#pragma once
// The six transfer entry points every serializable class overrides: each runs the class's Transfer
// template with one transfer kind. The tree builder wraps the fields in a root node "Base" typed
// with the class name. Declare in the class body, implement in its source file.
#define KAVRA_DECLARE_TRANSFER_ENTRIES() \
public: \
    void TransferEntry(DirectWriter& transfer) override; \
    void TransferEntry(DirectReader& transfer) override; \
    void TransferEntry(ReferenceRemapTransfer& transfer) override; \
    void TransferEntry(TypeTreeBuilder& transfer) override; \
    void TransferEntry(DirectReaderSwapped& transfer) override; \
\
private:

// In the source file, after including "Runtime/Objects/ObjectTransferEntriesImpl.h".
#define KAVRA_IMPLEMENT_TRANSFER_ENTRIES(TYPE) \
    void TYPE::TransferEntry(DirectWriter& transfer) { Transfer(transfer); } \
    void TYPE::TransferEntry(DirectReader& transfer) { Transfer(transfer); } \
    void TYPE::TransferEntry(ReferenceRemapTransfer& transfer) { Transfer(transfer); } \
    void TYPE::TransferEntry(TypeTreeBuilder& transfer) \
    { \
        transfer.BeginTransfer("Base", TYPE::GetClassStringStatic(), this, 0); \
        Transfer(transfer); \
        transfer.EndTransfer(); \
    } \
    void TYPE::TransferEntry(DirectReaderSwapped& transfer) { Transfer(transfer); }
