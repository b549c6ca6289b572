#pragma once
// An event of an animation clip: a script method to call at a clip time and its one argument.
#include <cstdint>
#include <string>

#include "Runtime/Objects/PPtr.h"

class AnimationState;
class Object;

struct AnimationEvent
{
    float time = 0.0f;
    std::string functionName;
    std::string data; // the string argument
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0; // also enum arguments
    int32_t messageOptions = 0;
    // Only while a legacy state's event runs; never stored.
    AnimationState* stateSender = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};
