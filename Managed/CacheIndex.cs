using System.Runtime.InteropServices;

namespace KavraEngine
{
    // One download cache folder: its name, bytes used and expiration time.
    [StructLayout(LayoutKind.Sequential)]
    public struct CacheIndex
    {
        public string name;
        public int bytesUsed;
        public int expires;
    }
}
