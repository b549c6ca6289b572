#pragma once
// The payload every message handler receives: what the value word holds (0, a class ID or a
// parameter pseudo type) and the value or pointer itself; script objects travel beside it.
#include <cstdint>
#include <cstring>

#include "Runtime/Objects/ManagedObjectHost.h"

class Object;

// Parameter kinds that are not engine objects; they start above every class ID.
enum MessageParameterType : int32_t
{
    ParamNone = 0,
    ParamInt = 100000,
    ParamBool = 100001,
    ParamFloat = 100002,
    ParamScriptObject = 100003,
    ParamCollision = 100004,
    ParamVector3Pointer = 100005,
    ParamRootMotion = 100006,
    ParamCollision2D = 100007,
};

struct MessageData
{
    int32_t type = 0;
    // A value or a pointer; pointer-sized so engine pointers fit.
    intptr_t data = 0;
    ScriptingObjectPtr scriptingObject = nullptr;

    MessageData() {}

    void SetInt(int32_t value)
    {
        type = ParamInt;
        data = value;
    }
    void SetBool(bool value)
    {
        type = ParamBool;
        data = value ? 1 : 0;
    }
    void SetFloat(float value)
    {
        uint32_t bits;
        memcpy(&bits, &value, sizeof(bits));
        type = ParamFloat;
        data = (intptr_t)bits;
    }
    // An engine object parameter: the type is the object's class ID.
    void SetObject(Object* object, int32_t classID)
    {
        type = classID;
        data = reinterpret_cast<intptr_t>(object);
    }
    void SetPointer(int32_t parameterType, void* pointer)
    {
        type = parameterType;
        data = reinterpret_cast<intptr_t>(pointer);
    }
    void SetScriptingObject(ScriptingObjectPtr object)
    {
        type = ParamScriptObject;
        data = 0;
        scriptingObject = object;
    }

    int32_t GetInt() const { return (int32_t)data; }
    bool GetBool() const { return data != 0; }
    float GetFloat() const
    {
        uint32_t bits = (uint32_t)data;
        float value;
        memcpy(&value, &bits, sizeof(value));
        return value;
    }
    template<class T>
    T* GetPointer() const
    {
        return reinterpret_cast<T*>(data);
    }
};
