using System;
using System.Runtime.CompilerServices;

namespace KavraTests
{
    // What scripts see of engine-object wrappers.
    public static class Wrappers
    {
        // The engine's comparison: a wrapper whose native object is gone counts as null.
        public static bool IsAlive(KavraEngine.Object wrapper)
        {
            return wrapper != null;
        }
    }

    // A tag name handed to the engine, the way game-object bindings take one.
    public static class Tags
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int StringToTag(string name);

        // The tag, or the exception that reached the script as "Full.Type.Name|message".
        public static string Tag(string name)
        {
            try
            {
                return StringToTag(name).ToString();
            }
            catch (Exception e)
            {
                return e.GetType().FullName + "|" + e.Message;
            }
        }
    }
}
