#include "Runtime/Objects/DontDestroyOnLoad.h"

#include "Runtime/Objects/Object.h"

namespace
{
dynamic_array<int32_t>& KeptObjects()
{
    // Kept for the process: no destructor runs after the memory manager is gone.
    static dynamic_array<int32_t>* s_Kept = new dynamic_array<int32_t>();
    return *s_Kept;
}
} // namespace

void DontDestroyOnLoad(Object* object)
{
    KeptObjects().push_back(object != nullptr ? object->GetInstanceID() : 0);
}

const dynamic_array<int32_t>& GetDontDestroyOnLoadList()
{
    return KeptObjects();
}

void ClearDontDestroyOnLoadList()
{
    KeptObjects().clear();
}
