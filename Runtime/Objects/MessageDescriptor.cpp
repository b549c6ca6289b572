/*
 * Keeps all declared messages in a circular list whose head is created on first use, so
 * declarations can append themselves during static initialisation in any order. Nodes only point
 * at descriptors and never own them.
 */
#include "Runtime/Objects/MessageDescriptor.h"

#include "Runtime/Foundation/MemoryManager.h"

namespace
{
// Constant-initialised, so declarations in any translation unit may run first.
MessageDescriptorListNode* s_DescriptorList = nullptr;
}

MessageDescriptorListNode* GetMessageDescriptorList()
{
    if (s_DescriptorList == nullptr)
    {
        s_DescriptorList = KAVRA_NEW(MessageDescriptorListNode, kMemPermanent)();
        // An empty list is the head linked to itself, so appending needs no null checks.
        s_DescriptorList->prev = s_DescriptorList;
        s_DescriptorList->next = s_DescriptorList;
        s_DescriptorList->descriptor = nullptr;
    }
    return s_DescriptorList;
}

MessageDescriptor::MessageDescriptor(const char* name_, const char* scriptParameterType_, int32_t parameterClassID_,
                                     uint32_t options_)
    : name(name_), scriptParameterType(scriptParameterType_), messageID(-1), parameterClassID(parameterClassID_),
      options(options_)
{
    MessageDescriptorListNode* head = GetMessageDescriptorList();
    MessageDescriptorListNode* node = KAVRA_NEW(MessageDescriptorListNode, kMemPermanent)();
    node->descriptor = this;
    // Linking just before the head appends at the tail: declaring A, then B gives head, A, B,
    // head.
    node->next = head;
    node->prev = head->prev;
    head->prev->next = node;
    head->prev = node;
}

void FreeMessageDescriptorList()
{
    if (s_DescriptorList == nullptr)
        return;
    MessageDescriptorListNode* node = s_DescriptorList->next;
    while (node != s_DescriptorList)
    {
        // Read before the node is deleted, since its links are gone afterwards.
        MessageDescriptorListNode* next = node->next;
        KAVRA_DELETE(node, kMemPermanent);
        node = next;
    }
    KAVRA_DELETE(s_DescriptorList, kMemPermanent);
    // A repeated call now returns at once, and a later GetMessageDescriptorList builds a new head.
    s_DescriptorList = nullptr;
}
