/*
 * Builds one class's message table and answers whether it handles a message. A class's own
 * handlers take precedence over those that InheritFrom copies from a base, and the general handler
 * serves only messages flagged for scripts.
 */
#include "Runtime/Objects/MessageForwarder.h"

#include <algorithm>

void MessageForwarder::SetHandler(int32_t messageID, MessageHandlerFunction* handler, int32_t parameterClassID)
{
    if (messageID < 0)
        return; // an excluded or unassigned message has no slot
    if ((size_t)messageID >= m_Handlers.size())
    {
        // Both vectors grow together so one index serves both. Registering ID 5 in an empty record
        // gives six slots, with 0 to 4 null.
        m_Handlers.resize((size_t)messageID + 1, nullptr);
        m_ParameterClassIDs.resize((size_t)messageID + 1, 0);
    }
    m_Handlers[messageID] = handler;
    m_ParameterClassIDs[messageID] = parameterClassID;
}

void MessageForwarder::SetGeneralHandler(MessageHandlerFunction* handler, MessageCheckFunction* check)
{
    m_GeneralHandler = handler;
    m_GeneralCheck = check;
}

void MessageForwarder::InheritFrom(const MessageForwarder& base)
{
    const size_t length = std::max(m_Handlers.size(), base.m_Handlers.size());
    m_Handlers.resize(length, nullptr);
    m_ParameterClassIDs.resize(length, 0);
    for (size_t i = 0; i < base.m_Handlers.size(); ++i)
    {
        if (m_Handlers[i] == nullptr)
        {
            m_Handlers[i] = base.m_Handlers[i];
            m_ParameterClassIDs[i] = base.m_ParameterClassIDs[i];
        }
    }
    if (m_GeneralHandler == nullptr)
    {
        // Handler and check are copied as a pair, so a class's own general handler is never
        // combined with its base's check.
        m_GeneralHandler = base.m_GeneralHandler;
        m_GeneralCheck = base.m_GeneralCheck;
    }
}

bool MessageForwarder::CanHandle(const MessageDescriptor& descriptor) const
{
    // An unassigned ID of -1 becomes a huge size_t in GetHandler and finds no handler.
    if (GetHandler(descriptor.messageID) != nullptr)
        return true;
    return m_GeneralHandler != nullptr && (descriptor.options & kMessageAlsoToScripts) != 0;
}

bool MessageForwarder::HasHandler(Object* receiver, const MessageDescriptor& descriptor) const
{
    if (GetHandler(descriptor.messageID) != nullptr)
        return true;
    if (m_GeneralHandler == nullptr || (descriptor.options & kMessageAlsoToScripts) == 0)
        return false;
    if (m_GeneralCheck == nullptr)
        return true;
    // The check runs before any real message exists, so it sees type 0 and no value and must
    // decide from the receiver and message ID.
    MessageData empty;
    return m_GeneralCheck(receiver, descriptor.messageID, empty);
}
