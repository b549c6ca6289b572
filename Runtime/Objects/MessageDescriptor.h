#pragma once
// One declared message: its name (also the script method that receives it), its parameter and its
// options. Declared as statics anywhere; each appends itself to the process-wide descriptor list
// during static initialisation, and receives its ID when the message registry is created.
#include <cstdint>

// MessageDescriptor::options bits.
enum MessageOptions : uint32_t
{
    // Classes with a general handler (script behaviours) handle it too.
    kMessageAlsoToScripts = 1,
    // Takes no part in ID assignment: the ID stays -1 and no class handles it.
    kMessageExcludeFromRegistry = 2,
    // The script-side handler drops it for a disabled behaviour.
    kMessageOnlyEnabledBehaviours = 4,
};

struct MessageDescriptor
{
    const char* name;
    // Managed type name of a script method's parameter, or null.
    const char* scriptParameterType;
    int32_t messageID;
    // 0 none, a class ID, or a MessageParameterType.
    int32_t parameterClassID;
    uint32_t options;

    // For copies held by the registry; appends nothing.
    MessageDescriptor() : name(""), scriptParameterType(nullptr), messageID(-1), parameterClassID(0), options(0) {}
    // A declaration: appends this descriptor to the descriptor list.
    MessageDescriptor(const char* name, const char* scriptParameterType, int32_t parameterClassID, uint32_t options);
    MessageDescriptor(const MessageDescriptor&) = default;
    MessageDescriptor& operator=(const MessageDescriptor&) = default;
};

// The doubly linked, registration-ordered list of declared descriptors (sentinel head).
struct MessageDescriptorListNode
{
    MessageDescriptorListNode* prev;
    MessageDescriptorListNode* next;
    MessageDescriptor* descriptor;
};

// The list head; created by the first declaration (or here when none was declared yet).
MessageDescriptorListNode* GetMessageDescriptorList();
// Frees the nodes and the head at engine shutdown; the descriptors themselves are static.
void FreeMessageDescriptorList();
