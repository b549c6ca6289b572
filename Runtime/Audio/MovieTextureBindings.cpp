// KavraEngine.MovieTexture: thin calls from scripts to the movie texture. Every raise unwinds past
// these frames, so each call resolves its movie before it holds anything with a destructor.
#include <mono/metadata/object.h>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/MovieTexture.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptBindingSelf.h"

namespace
{
// The callers use the result without a null test, so a self with no movie behind it has to end in
// a raise here, not in a null return.
MovieTexture* SelfMovie(MonoObject* self)
{
    return ResolveScriptSelf<MovieTexture>(self);
}

void MovieTexture_INTERNAL_CALL_Play(MonoObject* self)
{
    SelfMovie(self)->Play();
}
void MovieTexture_INTERNAL_CALL_Stop(MonoObject* self)
{
    SelfMovie(self)->Stop();
}
void MovieTexture_INTERNAL_CALL_Pause(MonoObject* self)
{
    SelfMovie(self)->Pause();
}
// A movie without a clip gives the script null; otherwise the managed object is found through the
// clip's instance ID.
MonoObject* MovieTexture_get_audioClip(MonoObject* self)
{
    AudioClip* clip = SelfMovie(self)->GetAudioClip();
    return clip != nullptr ? GetScriptingWrapperForInstanceID(clip->GetInstanceID()) : nullptr;
}
MonoBoolean MovieTexture_get_loop(MonoObject* self)
{
    return SelfMovie(self)->GetLoop() ? 1 : 0;
}
void MovieTexture_set_loop(MonoObject* self, MonoBoolean loop)
{
    SelfMovie(self)->SetLoop(loop != 0);
}
MonoBoolean MovieTexture_get_isPlaying(MonoObject* self)
{
    return SelfMovie(self)->IsMoviePlaying() ? 1 : 0;
}
// Not a plain getter: the query can open the movie, and with a download of unknown duration it
// also takes the download's data lock.
MonoBoolean MovieTexture_get_isReadyToPlay(MonoObject* self)
{
    return SelfMovie(self)->IsReadyToPlay() ? 1 : 0;
}
float MovieTexture_get_duration(MonoObject* self)
{
    return SelfMovie(self)->GetDuration();
}

// The cast to const void* drops each function's signature, so the compiler cannot check it against
// the managed declaration. Name, parameters and return type must be kept in step by hand.
const InternalCallEntry kMovieTextureBindings[] = {
    {"KavraEngine.MovieTexture::INTERNAL_CALL_Play", (const void*)&MovieTexture_INTERNAL_CALL_Play},
    {"KavraEngine.MovieTexture::INTERNAL_CALL_Stop", (const void*)&MovieTexture_INTERNAL_CALL_Stop},
    {"KavraEngine.MovieTexture::INTERNAL_CALL_Pause", (const void*)&MovieTexture_INTERNAL_CALL_Pause},
    {"KavraEngine.MovieTexture::get_audioClip", (const void*)&MovieTexture_get_audioClip},
    {"KavraEngine.MovieTexture::get_loop", (const void*)&MovieTexture_get_loop},
    {"KavraEngine.MovieTexture::set_loop", (const void*)&MovieTexture_set_loop},
    {"KavraEngine.MovieTexture::get_isPlaying", (const void*)&MovieTexture_get_isPlaying},
    {"KavraEngine.MovieTexture::get_isReadyToPlay", (const void*)&MovieTexture_get_isReadyToPlay},
    {"KavraEngine.MovieTexture::get_duration", (const void*)&MovieTexture_get_duration},
};
// Adding or removing a row stops the build until this number is changed too.
static_assert(sizeof(kMovieTextureBindings) / sizeof(kMovieTextureBindings[0]) == 9, "every movie call has its entry");
} // namespace

void RegisterMovieTextureBindings()
{
    // The count comes from the array itself, so a new row is registered without touching this
    // call.
    RegisterInternalCallTable(kMovieTextureBindings,
                              (int)(sizeof(kMovieTextureBindings) / sizeof(kMovieTextureBindings[0])));
}
