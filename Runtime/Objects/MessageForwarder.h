#pragma once
// The dispatch record of one class: a native handler per message ID, the parameter class each
// handler expects, and an optional general handler (script behaviours) with its check.
#include <cstdint>
#include <vector>

#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageDescriptor.h"

class Object;

typedef void MessageHandlerFunction(Object* receiver, int32_t messageID, MessageData& data);
typedef bool MessageCheckFunction(Object* receiver, int32_t messageID, MessageData& data);

class MessageForwarder
{
public:
    // Grows both vectors to messageID + 1 when needed; a later registration replaces an earlier one.
    void SetHandler(int32_t messageID, MessageHandlerFunction* handler, int32_t parameterClassID);
    void SetGeneralHandler(MessageHandlerFunction* handler, MessageCheckFunction* check);
    // Fills the empty slots (and an empty general handler) from a base class's record.
    void InheritFrom(const MessageForwarder& base);

    // The specific handler when there is one, else the general handler. Senders call this only for
    // (class, message) pairs whose support bit is set.
    void Dispatch(Object* receiver, int32_t messageID, MessageData& data) const
    {
        if ((size_t)messageID < m_Handlers.size() && m_Handlers[messageID] != nullptr)
            m_Handlers[messageID](receiver, messageID, data);
        else
            m_GeneralHandler(receiver, messageID, data);
    }

    MessageHandlerFunction* GetHandler(int32_t messageID) const
    {
        return (size_t)messageID < m_Handlers.size() ? m_Handlers[messageID] : nullptr;
    }
    // 0 beyond the vector.
    int32_t GetParameterClassID(int32_t messageID) const
    {
        return (size_t)messageID < m_ParameterClassIDs.size() ? m_ParameterClassIDs[messageID] : 0;
    }
    size_t GetHandlerCount() const { return m_Handlers.size(); }
    MessageHandlerFunction* GetGeneralHandler() const { return m_GeneralHandler; }
    MessageCheckFunction* GetGeneralCheck() const { return m_GeneralCheck; }

    // A specific handler, or a general one for a message that also goes to scripts.
    bool CanHandle(const MessageDescriptor& descriptor) const;
    // As CanHandle, but the general handler's check decides for this receiver.
    bool HasHandler(Object* receiver, const MessageDescriptor& descriptor) const;

private:
    std::vector<MessageHandlerFunction*> m_Handlers;
    std::vector<int32_t> m_ParameterClassIDs;
    MessageHandlerFunction* m_GeneralHandler = nullptr;
    MessageCheckFunction* m_GeneralCheck = nullptr;
};
