#pragma once
// The out-parameter form of an internal call that returns a small value type. Mono calls a static
// internal call through reflection with the native convention (a struct of up to 16 bytes comes
// back in registers) while its wrapper stores the result through a buffer it was never handed, so
// the managed side declares such calls as "void Name(args..., out T value)" and the same native
// function serves both names: {"Class::Name_Out", KAVRA_STRUCT_RESULT_CALL(Class_Name)}.

template <auto Function>
struct InternalCallStructResult;

template <typename Result, typename... Arguments, Result (*Function)(Arguments...)>
struct InternalCallStructResult<Function>
{
    // A script cannot pass a null "out", but reflection on a bad signature could: ignore it then.
    static void Call(Arguments... arguments, Result* out)
    {
        if (out != nullptr)
            *out = Function(arguments...);
    }
};

#define KAVRA_STRUCT_RESULT_CALL(function) ((const void*)&InternalCallStructResult<&function>::Call)
