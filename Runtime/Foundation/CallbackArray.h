#pragma once
// Six slots of plain functions that modules register into and the core invokes at one moment.
class CallbackArray
{
public:
    typedef void FunctionType();
    enum { kMaxCallbacks = 6 };

    // Takes the first empty slot; silently dropped when all six are taken.
    void Register(FunctionType* function);
    // Clears every slot holding the function.
    void Unregister(FunctionType* function);
    // Calls each filled slot in slot order; a slot is read just before it is called, so a callback
    // may unregister itself or later ones.
    void Invoke();
    void Clear();

    FunctionType* GetSlot(int index) const { return m_Callbacks[index]; }

private:
    FunctionType* m_Callbacks[kMaxCallbacks] = {};
};
