using System;
using System.Reflection;

namespace KavraEngine
{
    // Runs a run of script Update, LateUpdate or FixedUpdate calls with one call from the engine,
    // which costs far less than entering managed code once per script.
    static class ScriptUpdateDispatcher
    {
        // The call of a script's parameterless method on its instance.
        static Action Bind(object target, MethodInfo method)
        {
            return (Action)Delegate.CreateDelegate(typeof(Action), target, method);
        }

        // Calls calls[start] to calls[count - 1] in order, skipping (and leaving) empty entries and
        // emptying each before its call. Stops at the first exception: returns its entry and hands it
        // out; count when every call returned.
        static int Run(Action[] calls, int start, int count, out Exception error)
        {
            error = null;
            for (int i = start; i < count; ++i)
            {
                Action call = calls[i];
                if (call == null)
                    continue;
                calls[i] = null;
                try
                {
                    call();
                }
                catch (Exception e)
                {
                    error = e;
                    return i;
                }
            }
            return count;
        }
    }
}
