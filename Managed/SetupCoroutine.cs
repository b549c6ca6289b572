using System;
using System.Reflection;

namespace KavraEngine
{
    // Calls by name through reflection, for script methods whose argument the engine cannot pass
    // directly. An exception of the called method reaches the engine wrapped in a
    // TargetInvocationException.
    static class SetupCoroutine
    {
        const BindingFlags kMemberFlags = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.InvokeMethod;

        static object InvokeMember(object behaviour, string name, object variable)
        {
            object[] args = variable != null ? new object[] { variable } : null;
            return behaviour.GetType().InvokeMember(name, kMemberFlags | BindingFlags.Instance, null, behaviour, args, null, null, null);
        }

        static object InvokeStatic(Type klass, string name, object variable)
        {
            object[] args = variable != null ? new object[] { variable } : null;
            return klass.InvokeMember(name, kMemberFlags | BindingFlags.Static, null, null, args, null, null, null);
        }
    }
}
