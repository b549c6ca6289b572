#pragma once
// The process-wide message registry: message IDs assigned in name order, the merged dispatch record
// of every class, and the class x message bit table that answers in one test whether objects of a
// class handle a message.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/DynamicArray.h"
#include "Runtime/Objects/MessageDescriptor.h"
#include "Runtime/Objects/MessageForwarder.h"

class Object;

class MessageHandler
{
public:
    // Gives every declared, non-excluded message its ID (byte-wise name order) and reports
    // conflicting declarations of one name.
    void AssignMessageIDs();
    // Copies the merged records and fills the bit table; a handler whose parameter class disagrees
    // with the message's is reported and counted as not handling it.
    void BuildSupportTable(const std::vector<MessageForwarder>& forwarders);

    // Bit (messageID * classCount + classID).
    bool IsSupported(int32_t classID, int32_t messageID) const
    {
        const uint32_t bit = (uint32_t)(messageID * classCount + classID);
        return ((supportTable[bit >> 5] >> (bit & 31)) & 1u) != 0;
    }
    // The function a sender calls for (class, message): null exactly where the support bit is clear.
    // Resolved once when the table is built, so delivery is one load per receiver.
    MessageHandlerFunction* GetDispatchFunction(int32_t classID, int32_t messageID) const
    {
        return dispatchTable[(size_t)messageID * (size_t)classCount + (size_t)classID];
    }
    // The row of one message, indexed by class ID.
    MessageHandlerFunction* const* GetDispatchRow(int32_t messageID) const
    {
        return dispatchTable.data() + (size_t)messageID * (size_t)classCount;
    }
    // Whether the class's handler will really act on this receiver (the general handler is asked).
    bool HasHandler(Object* receiver, int32_t classID, int32_t messageIndex) const;

    // No range checks: callers pass assigned IDs.
    const MessageDescriptor& GetDescriptor(int32_t messageID) const { return descriptors[messageID]; }
    int32_t GetParameterClassID(int32_t messageID) const { return descriptors[messageID].parameterClassID; }
    const char* GetMessageName(int32_t messageID) const { return descriptors[messageID].name; }
    // -1 for an unknown name.
    int32_t FindMessageID(const char* name) const;
    const MessageForwarder& GetForwarder(int32_t classID) const { return forwarders[classID]; }

    // A message switched off for one class while a sender writes what that class's handler would
    // only push back, then switched on again: the saved state restores the support bit and the
    // resolved function exactly as they were.
    struct SuppressedMessage
    {
        int32_t classID = -1;
        int32_t messageID = -1;
        MessageHandlerFunction* function = nullptr;
        bool supported = false;
    };
    // False (nothing changes) for a class or message outside the table.
    bool SuppressMessage(int32_t classID, int32_t messageID, SuppressedMessage& saved);
    void RestoreMessage(const SuppressedMessage& saved);

    dynamic_array<uint32_t> supportTable;
    // classCount x messageCount resolved handlers, laid out like the support bits.
    dynamic_array<MessageHandlerFunction*> dispatchTable;
    std::vector<MessageForwarder> forwarders;
    int32_t classCount = 0;
    int32_t messageCount = 0;
    std::vector<MessageDescriptor> descriptors;
    std::map<std::string, int32_t> nameToID;
};

// Creates the registry and the empty registration table, then assigns the IDs.
void CreateMessageHandler();
// Frees the registry and its registration table (the game-object class cleanup).
void DestroyMessageHandler();
// Inline: every message send asks for the registry first.
extern MessageHandler* g_MessageHandlerInstance;
inline MessageHandler& GetMessageHandler()
{
    return *g_MessageHandlerInstance;
}
inline MessageHandler* GetMessageHandlerPtr()
{
    return g_MessageHandlerInstance;
}

// Registration of a class's handlers (the class initialise callbacks).
void RegisterClassMessageHandler(int32_t classID, const MessageDescriptor& descriptor, MessageHandlerFunction* handler,
                                 int32_t parameterClassID);
void RegisterClassGeneralMessageHandler(int32_t classID, MessageHandlerFunction* handler, MessageCheckFunction* check);
// Merges inheritance, builds the bit table and empties the registration table. Later registrations
// change nothing.
void FinishMessageRegistration();
