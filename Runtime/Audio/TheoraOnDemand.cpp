// libtheora opened at the first movie, not at process start: its decoder library brings cairo and,
// through it, X11, xcb, pixman and fontconfig (some fifteen libraries) that a game without movies
// never uses. Every theora function the movie player calls is defined here with theora's own
// declaration and passes the call on to the library's, looked up at its first call. Without the
// library the calls fail as theora's do (OC_FAULT, null, -1) and the first one logs why.
#include <theora/theora.h>
#include <dlfcn.h>

#include <mutex>
#include <string>
#include <type_traits>

#include "Platform/Linux/OnDemandLibrary.h"
#include "Runtime/Foundation/LogAssert.h"

namespace
{
std::once_flag s_TheoraOpenOnce;
void* s_TheoraLibrary = nullptr;

void* FindTheoraFunction(const char* name)
{
    std::call_once(s_TheoraOpenOnce, [] {
        std::string error;
        s_TheoraLibrary = OpenSharedLibrary("libtheora.so.0", error);
        if (s_TheoraLibrary == nullptr)
            ErrorStringFormat("Movies cannot be decoded: %s", error.c_str());
    });
    return s_TheoraLibrary != nullptr ? dlsym(s_TheoraLibrary, name) : nullptr;
}

template<class Result>
Result TheoraFailed()
{
    if constexpr (std::is_void_v<Result>)
        return;
    else if constexpr (std::is_pointer_v<Result>)
        return nullptr;
    else if constexpr (std::is_floating_point_v<Result>)
        return -1.0;
    else
        return OC_FAULT;
}
} // namespace

#define KAVRA_THEORA_FUNCTION(Result, Name, Parameters, Arguments) \
    extern "C" Result Name Parameters \
    { \
        static const auto real = reinterpret_cast<decltype(&Name)>(FindTheoraFunction(#Name)); \
        if (real == nullptr) \
            return TheoraFailed<Result>(); \
        return real Arguments; \
    }

KAVRA_THEORA_FUNCTION(void, theora_clear, (theora_state * t), (t))
KAVRA_THEORA_FUNCTION(void, theora_comment_clear, (theora_comment * tc), (tc))
KAVRA_THEORA_FUNCTION(void, theora_comment_init, (theora_comment * tc), (tc))
KAVRA_THEORA_FUNCTION(char*, theora_comment_query, (theora_comment * tc, char* tag, int count), (tc, tag, count))
KAVRA_THEORA_FUNCTION(int, theora_decode_header, (theora_info * ci, theora_comment* cc, ogg_packet* op), (ci, cc, op))
KAVRA_THEORA_FUNCTION(int, theora_decode_init, (theora_state * th, theora_info* c), (th, c))
KAVRA_THEORA_FUNCTION(int, theora_decode_packetin, (theora_state * th, ogg_packet* op), (th, op))
KAVRA_THEORA_FUNCTION(int, theora_decode_YUVout, (theora_state * th, yuv_buffer* yuv), (th, yuv))
KAVRA_THEORA_FUNCTION(double, theora_granule_time, (theora_state * th, ogg_int64_t granulepos), (th, granulepos))
KAVRA_THEORA_FUNCTION(void, theora_info_clear, (theora_info * c), (c))
KAVRA_THEORA_FUNCTION(void, theora_info_init, (theora_info * c), (c))
