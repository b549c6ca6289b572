using System;
using System.Runtime.InteropServices;

namespace KavraEngine
{
    // A background operation that coroutines can wait for; the first field points at the native
    // operation. Its queries and the release of the native reference come with the
    // asynchronous-operation bindings.
    [StructLayout(LayoutKind.Sequential)]
    public class AsyncOperation : YieldInstruction
    {
        internal IntPtr m_Ptr;
    }

    // The creation of an asset bundle from bytes in memory.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AssetBundleCreateRequest : AsyncOperation
    {
    }

    // The loading of one asset from an asset bundle: the bundle, the asset's name and the requested
    // type follow the native operation.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AssetBundleRequest : AsyncOperation
    {
        internal Object m_AssetBundle;
        internal string m_Path;
        internal Type m_Type;
    }
}
