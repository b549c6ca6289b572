/*
 * On destruction, nulls each manager-table slot that holds this object, not just the first match.
 */
#include "Runtime/Objects/GameManager.h"

#include "Runtime/Objects/ManagerContext.h"

GameManager::~GameManager()
{
    ManagerContext& context = GetManagerContext();
    for (int32_t i = 0; i < ManagerContext::kManagerCount; ++i)
    {
        if (context.m_Managers[i] == this)
            context.m_Managers[i] = nullptr;
    }
}
