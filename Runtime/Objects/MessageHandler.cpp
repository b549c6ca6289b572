/*
 * Gives messages their numeric IDs and turns per-class handler registrations into flat
 * class-by-message tables that senders index directly. The steps have a fixed order:
 * CreateMessageHandler assigns the IDs, the Register functions file handlers under those IDs in a
 * temporary table, and FinishMessageRegistration merges base-class records, builds the lookup
 * tables and empties the temporary one. SuppressMessage and RestoreMessage later edit single
 * cells, changing the support bit and the function pointer together. Each step that can change who
 * hears a message also notes a scene structure write.
 */
#include "Runtime/Objects/MessageHandler.h"

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/SceneWriteStamp.h"

MessageHandler* g_MessageHandlerInstance = nullptr;

namespace
{
// A reference, not a copy: assigning through this name changes the global that the inline
// accessors in the header read.
MessageHandler*& s_MessageHandler = g_MessageHandlerInstance;
// Indexed by class ID; lives from CreateMessageHandler until FinishMessageRegistration.
std::vector<MessageForwarder>* s_RegistrationTable = nullptr;
// -1 means not computed yet. GrowRegistrationTable fills it on first use, and
// DestroyMessageHandler resets it so that a later start asks the class registry again.
int32_t s_HighestComponentClassID = -1;

std::vector<MessageForwarder>& GrowRegistrationTable(int32_t classID)
{
    if (s_RegistrationTable == nullptr)
        s_RegistrationTable = KAVRA_NEW(std::vector<MessageForwarder>, kMemBaseObject)();
    if (s_HighestComponentClassID < 0)
    {
        dynamic_array<int32_t> components(kMemTempAlloc);
        Object::FindAllDerivedClasses(ClassID_Component, components, false);
        // Taking the last element as the highest ID relies on the list being in ascending order.
        // With no derived classes 0 is stored, so the search is not repeated at the next
        // registration.
        s_HighestComponentClassID = components.empty() ? 0 : components.back();
    }
    const int32_t highest = std::max(s_HighestComponentClassID, classID);
    s_RegistrationTable->resize((size_t)highest + 1);
    return *s_RegistrationTable;
}
}

// On false, saved is left untouched. When one pair is suppressed twice, restore in reverse order,
// because the second saved state describes an already cleared cell.
bool MessageHandler::SuppressMessage(int32_t classID, int32_t messageID, SuppressedMessage& saved)
{
    if (classID < 0 || classID >= classCount || messageID < 0 || messageID >= messageCount)
        return false;
    // One row of classCount cells per message: with 100 classes, message 3 and class 7 give cell
    // 307, which is bit 19 of support word 9.
    const size_t index = (size_t)messageID * (size_t)classCount + (size_t)classID;
    if (index >= dispatchTable.size() || (index >> 5) >= supportTable.size())
        return false;
    saved.classID = classID;
    saved.messageID = messageID;
    saved.function = dispatchTable[index];
    // Read before the bit is cleared below; afterwards the answer would always be false.
    saved.supported = IsSupported(classID, messageID);
    // Who hears a message is part of what the structure stamp stands for.
    NoteSceneStructureWrite();
    dispatchTable[index] = nullptr;
    supportTable[index >> 5] &= ~(1u << (index & 31));
    return true;
}

// A default-constructed state has class ID -1 and changes nothing here, so the untouched state of
// a failed SuppressMessage may be passed in.
void MessageHandler::RestoreMessage(const SuppressedMessage& saved)
{
    const int32_t classID = saved.classID, messageID = saved.messageID;
    if (classID < 0 || classID >= classCount || messageID < 0 || messageID >= messageCount)
        return;
    const size_t index = (size_t)messageID * (size_t)classCount + (size_t)classID;
    if (index >= dispatchTable.size() || (index >> 5) >= supportTable.size())
        return;
    NoteSceneStructureWrite();
    dispatchTable[index] = saved.function;
    if (saved.supported)
        supportTable[index >> 5] |= 1u << (index & 31);
    else
        supportTable[index >> 5] &= ~(1u << (index & 31));
}

// Works in three passes: keep one descriptor per name, number the kept ones, then write the IDs
// back into the declared descriptors, from which handler registration reads them.
void MessageHandler::AssignMessageIDs()
{
    std::map<std::string, MessageDescriptor> kept;
    MessageDescriptorListNode* head = GetMessageDescriptorList();
    // The list is circular and its head is only a marker: the walk starts behind it and ends on
    // coming back to it.
    for (MessageDescriptorListNode* node = head->next; node != head; node = node->next)
    {
        const MessageDescriptor& d = *node->descriptor;
        if ((d.options & kMessageExcludeFromRegistry) != 0)
            continue;
        auto found = kept.find(d.name);
        if (found == kept.end())
        {
            kept.emplace(d.name, d);
            continue;
        }
        // The first declaration met stays in force. Differences are only reported, and the
        // duplicates still share one ID.
        const MessageDescriptor& first = found->second;
        // One entry for each differing part.
        const int conflicts =
            (d.parameterClassID != first.parameterClassID) + (d.scriptParameterType != first.scriptParameterType);
        for (int n = 0; n < conflicts; ++n)
            ErrorStringFormat("There are conflicting definitions of the message: %s. The parameter of one message has "
                              "to be the same across all definitions of that message.",
                              d.name);
        if (d.options != first.options)
            ErrorStringFormat("There are conflicting options of the message: %s", d.name);
    }

    descriptors.clear();
    nameToID.clear();
    descriptors.resize(kept.size());
    int32_t counter = 0;
    // The map iterates in key order, so IDs depend on the set of names and not on the order of
    // declaration: B, A, C get 1, 0, 2.
    for (auto& entry : kept)
    {
        nameToID[entry.first] = counter;
        descriptors[counter] = entry.second;
        descriptors[counter].messageID = counter;
        ++counter;
    }

    for (MessageDescriptorListNode* node = head->next; node != head; node = node->next)
    {
        // Excluded descriptors are looked up too: one gets an ID only if a non-excluded
        // declaration shares its name, otherwise its messageID stays as it was.
        auto found = nameToID.find(node->descriptor->name);
        if (found != nameToID.end())
            node->descriptor->messageID = found->second;
    }
}

// Needs AssignMessageIDs to have run, since the message count and the descriptors come from it.
void MessageHandler::BuildSupportTable(const std::vector<MessageForwarder>& table)
{
    forwarders = table;
    classCount = (int32_t)forwarders.size();
    messageCount = (int32_t)nameToID.size();
    const size_t bits = (size_t)classCount * (size_t)messageCount;
    supportTable.clear();
    // Rounds up to whole 32-bit words: 33 bits give (33 + 31) / 32 = 2 words.
    supportTable.resize_initialized((bits + 31) / 32, 0u);
    dispatchTable.clear();
    dispatchTable.resize_initialized(bits, nullptr);

    for (int32_t c = 0; c < classCount; ++c)
    {
        const MessageForwarder& f = forwarders[c];
        for (int32_t m = 0; m < messageCount; ++m)
        {
            const MessageDescriptor& d = descriptors[m];
            bool handled = f.GetHandler(d.messageID) != nullptr;
            // The general handler stands in only for messages flagged as also going to scripts.
            if (!handled)
                handled = f.GetGeneralHandler() != nullptr && (d.options & kMessageAlsoToScripts) != 0;
            if (handled && (size_t)m < f.GetHandlerCount())
            {
                // An expected class of 0 skips the comparison.
                const int32_t expected = f.GetParameterClassID(m);
                if (expected != 0 && expected != d.parameterClassID)
                {
                    ErrorStringFormat("The message: %s in the class with classID: %d uses a parameter type that is "
                                      "different from the message's parameter type: %d != %d.",
                                      d.name, (int)c, (int)expected, (int)d.parameterClassID);
                    handled = false;
                }
            }
            if (handled)
            {
                // The same cell formula as in IsSupported, so the bit and the function describe
                // the same pair.
                const uint32_t bit = (uint32_t)(m * classCount + c);
                supportTable[bit >> 5] |= 1u << (bit & 31);
                MessageHandlerFunction* specific = f.GetHandler(d.messageID);
                // A handled message has at least one of the two handlers, so a set bit comes with
                // a non-null function.
                dispatchTable[bit] = specific != nullptr ? specific : f.GetGeneralHandler();
            }
        }
    }
}

// Reads the forwarder records, not the tables, so a suppression in force does not show here. Both
// indices must be in range.
bool MessageHandler::HasHandler(Object* receiver, int32_t classID, int32_t messageIndex) const
{
    const MessageDescriptor& d = descriptors[messageIndex];
    const MessageForwarder& f = forwarders[classID];
    if (f.GetHandler(d.messageID) != nullptr)
        return true;
    if (f.GetGeneralHandler() == nullptr || (d.options & kMessageAlsoToScripts) == 0)
        return false;
    // Without a check function the general handler is taken to act on every receiver.
    if (f.GetGeneralCheck() == nullptr)
        return true;
    MessageData empty;
    return f.GetGeneralCheck()(receiver, d.messageID, empty);
}

int32_t MessageHandler::FindMessageID(const char* name) const
{
    // The lookup builds a std::string from name, which therefore must not be null.
    auto found = nameToID.find(name);
    return found != nameToID.end() ? found->second : -1;
}

void CreateMessageHandler()
{
    NoteSceneStructureWrite();
    if (s_MessageHandler == nullptr)
        s_MessageHandler = KAVRA_NEW(MessageHandler, kMemBaseObject)();
    if (s_RegistrationTable == nullptr)
        s_RegistrationTable = KAVRA_NEW(std::vector<MessageForwarder>, kMemBaseObject)();
    // Must come before any handler is registered, because handlers are stored under
    // descriptor.messageID.
    s_MessageHandler->AssignMessageIDs();
}

void DestroyMessageHandler()
{
    NoteSceneStructureWrite();
    if (s_MessageHandler != nullptr)
        KAVRA_DELETE(s_MessageHandler, kMemBaseObject);
    if (s_RegistrationTable != nullptr)
        KAVRA_DELETE(s_RegistrationTable, kMemBaseObject);
    s_HighestComponentClassID = -1;
}


void RegisterClassMessageHandler(int32_t classID, const MessageDescriptor& descriptor, MessageHandlerFunction* handler,
                                 int32_t parameterClassID)
{
    if (classID < 0 || classID >= kClassIDCount)
        return;
    std::vector<MessageForwarder>& table = GrowRegistrationTable(classID);
    table[classID].SetHandler(descriptor.messageID, handler, parameterClassID);
}

void RegisterClassGeneralMessageHandler(int32_t classID, MessageHandlerFunction* handler, MessageCheckFunction* check)
{
    if (classID < 0 || classID >= kClassIDCount)
        return;
    std::vector<MessageForwarder>& table = GrowRegistrationTable(classID);
    table[classID].SetGeneralHandler(handler, check);
}

void FinishMessageRegistration()
{
    NoteSceneStructureWrite();
    if (s_MessageHandler == nullptr)
        return;
    if (s_RegistrationTable == nullptr)
        s_RegistrationTable = KAVRA_NEW(std::vector<MessageForwarder>, kMemBaseObject)();
    std::vector<MessageForwarder>& table = *s_RegistrationTable;

    // Class IDs may have gaps, so the whole range is scanned and the last hit kept. With no class
    // registered the table becomes empty.
    int32_t highest = -1;
    for (int32_t id = 0; id < kClassIDCount; ++id)
    {
        if (Object::IsClassRegistered(id))
            highest = id;
    }
    table.resize((size_t)highest + 1);

    for (int32_t id = 0; id <= highest; ++id)
    {
        const Object::ClassRecord* record = Object::ClassIDToClassRecord(id);
        if (record == nullptr)
            continue;
        // Object's own record is not inherited. Classes are merged in ascending ID order, so a
        // base with a higher ID has not been merged yet; walking the full chain makes the result
        // independent of that.
        for (const Object::ClassRecord* base = record->base; base != nullptr && base->classID != ClassID_Object;
             base = base->base)
            table[id].InheritFrom(table[base->classID]);
    }

    s_MessageHandler->BuildSupportTable(table);
    // BuildSupportTable has stored its own copy of the records, so these can go.
    table.clear();
    table.shrink_to_fit();
}
