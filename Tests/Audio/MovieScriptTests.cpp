// The MovieTexture script calls from real C#: every call once on a movie encoded here, and a
// destroyed movie raising the null-reference exception.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/SerializedFileWriter/OggMovieEncoder.h"
#include "MonoBehaviour/BehaviourTestSupport.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/MovieTexture.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
// Initialising this constant makes the call, so the audio module is added before any test runs.
const bool s_AudioModuleAdded = AddBehaviourTestModule(&RegisterModule_Audio);

// A null result becomes readable text, so a failed call shows up as a mismatch. The cast is
// unchecked: the called method must return a string.
std::string Text(MonoObject* result)
{
    return result != nullptr ? ScriptingStringToStdString((MonoString*)result) : std::string("<null>");
}

class MovieScripts : public BehaviourTest
{
};
} // namespace

TEST_F(MovieScripts, EveryCallReachesTheMovieAndADestroyedOneRaises)
{
    oggmovie::MovieRecipe recipe;
    recipe.soundChannels = 1;
    recipe.comment = "DURATION=12.5";
    const std::vector<uint8_t> bytes = oggmovie::EncodeMovie(recipe);
    MovieTexture* movie = static_cast<MovieTexture*>(
        Object::AllocateAndAssignInstanceID(MovieTexture::Factory(kMemBaseObject, kCreateObjectDefault)));
    movie->Reset();
    // The movie is only stored here, not opened, so the script call has to do the opening.
    movie->SetMovieData(bytes.data(), bytes.size());
    MonoObject* wrapper = GetScriptingWrapperForInstanceID(movie->GetInstanceID());
    ASSERT_NE(nullptr, wrapper);
    // Mono takes reference arguments as the object pointers themselves, so the wrapper goes in
    // directly.
    void* self[] = {wrapper};
    // isReadyToPlay opens the movie.
    EXPECT_EQ("-1 True 12.5 False False noclip", Text(CallStatic("MovieProbe", "Describe", self)));
    EXPECT_TRUE(movie->GetPlayer().IsReady());
    EXPECT_EQ("True True False False False", Text(CallStatic("MovieProbe", "Drive", self)));
    EXPECT_FALSE(movie->GetLoop());
    // Only the native movie is deleted; the same wrapper is passed again and must now act as a
    // null reference.
    DeleteObjectInternal(movie);
    EXPECT_EQ("null:", Text(CallStatic("MovieProbe", "Dead", self)));
}
