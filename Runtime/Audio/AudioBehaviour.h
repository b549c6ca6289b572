#pragma once
// The base of the audio components: a behaviour with nothing stored of its own.
#include "Runtime/Objects/Behaviour.h"

class AudioBehaviour : public Behaviour
{
    KAVRA_DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour)
    KAVRA_DECLARE_SERIALIZE(AudioBehaviour)

public:
    AudioBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};

template<class TransferFunction>
void AudioBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
