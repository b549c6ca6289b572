#include "Runtime/Input/InputManager.h"

#include "Runtime/Objects/ManagerContext.h"

InputManager* GetInputManagerPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kInputManager);
    if (manager == nullptr || !Object::IsDerivedFromClassID(manager->GetClassID(), ClassID_InputManager))
        return nullptr;
    return static_cast<InputManager*>(manager);
}

InputManager& GetInputManager()
{
    return *GetInputManagerPtr();
}
