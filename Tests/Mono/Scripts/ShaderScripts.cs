using System.Runtime.CompilerServices;

namespace KavraTests
{
    // A shader property name handed to the engine, the way material bindings take one.
    public static class PropertyNames
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int ToPropertyName(string name);

        public static int PropertyToID(string name)
        {
            return ToPropertyName(name);
        }
    }
}
