/*
 * Keeps callbacks in a fixed array where null marks a free slot. Removal leaves a gap that the
 * next Register fills, so call order can differ from registration order.
 */
#include "Runtime/Foundation/CallbackArray.h"

void CallbackArray::Register(FunctionType* function)
{
    for (int i = 0; i < kMaxCallbacks; ++i)
    {
        // A function registered twice takes two slots and runs twice.
        if (m_Callbacks[i] == nullptr)
        {
            m_Callbacks[i] = function;
            return;
        }
    }
}

void CallbackArray::Unregister(FunctionType* function)
{
    for (int i = 0; i < kMaxCallbacks; ++i)
        if (m_Callbacks[i] == function)
            m_Callbacks[i] = nullptr;
}

void CallbackArray::Invoke()
{
    for (int i = 0; i < kMaxCallbacks; ++i)
    {
        FunctionType* function = m_Callbacks[i];
        if (function)
            function();
    }
}

void CallbackArray::Clear()
{
    for (int i = 0; i < kMaxCallbacks; ++i)
        m_Callbacks[i] = nullptr;
}
