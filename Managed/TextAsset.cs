using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavraEngine
{
    // Text or raw bytes shipped as an asset.
    [StructLayout(LayoutKind.Sequential)]
    public class TextAsset : Object
    {
        // The text up to the first zero byte; empty when the bytes are not UTF-8.
        public extern string text { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Every byte of the payload.
        public extern byte[] bytes { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public override string ToString() { return text; }
    }
}
