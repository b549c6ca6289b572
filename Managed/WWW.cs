using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavraEngine
{
    // A download: the first field points at the native download, of which this object holds one
    // reference until it is disposed or finalized. Coroutines may yield it to wait for the end.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WWW : IDisposable
    {
        internal IntPtr m_Ptr;

        public WWW(string url) { InitWWW(url, null, null); }

        public WWW(string url, byte[] postData) { InitWWW(url, postData, null); }

        public WWW(string url, byte[] postData, Dictionary<string, string> headers)
        {
            InitWWW(url, postData, FlattenHeaders(headers));
        }

        // A bundle download that goes through the download cache.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern WWW(string url, int version, uint crc);

        public static WWW LoadFromCacheOrDownload(string url, int version) { return new WWW(url, version, 0); }

        public static WWW LoadFromCacheOrDownload(string url, int version, uint crc) { return new WWW(url, version, crc); }

        ~WWW() { DestroyWWW(false); }

        // Stops a running transfer and lets the native download go.
        public void Dispose()
        {
            DestroyWWW(true);
            GC.SuppressFinalize(this);
        }

        static string[] FlattenHeaders(Dictionary<string, string> headers)
        {
            if (headers == null)
                return null;
            string[] flat = new string[headers.Count * 2];
            int i = 0;
            foreach (KeyValuePair<string, string> entry in headers)
            {
                flat[i++] = entry.Key;
                flat[i++] = entry.Value;
            }
            return flat;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitWWW(string url, byte[] postData, string[] iHeaders);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void DestroyWWW(bool cancel);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool enforceWebSecurityRestrictions();

        // The response headers as sent, one "Name: value" line each; responses of redirects first.
        public extern string responseHeadersString
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // The headers of the last response by upper-case name; "STATUS" holds its status line.
        public Dictionary<string, string> responseHeaders
        {
            get
            {
                Dictionary<string, string> result = new Dictionary<string, string>();
                string text = responseHeadersString;
                if (text == null)
                    return result;
                foreach (string raw in text.Split('\n'))
                {
                    string line = raw.TrimEnd('\r');
                    if (line.Length == 0)
                        continue;
                    if (line.StartsWith("HTTP/"))
                    {
                        result.Clear();
                        result["STATUS"] = line;
                        continue;
                    }
                    int colon = line.IndexOf(':');
                    if (colon <= 0)
                        continue;
                    result[line.Substring(0, colon).Trim().ToUpperInvariant()] = line.Substring(colon + 1).Trim();
                }
                return result;
            }
        }

        public extern byte[] bytes
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern int size
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // Null while there is no error.
        public extern string error
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // The data as UTF-8 text (a leading byte-order mark skipped); empty when it is not text.
        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public Texture texture { get { return GetTexture(false); } }

        public Texture textureNonReadable { get { return GetTexture(true); } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Texture GetTexture(bool markNonReadable);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void LoadImageIntoTexture(Texture tex);

        public AudioClip audioClip { get { return GetAudioClip(true, false, 0); } }

        public AudioClip GetAudioClip(bool threeD) { return GetAudioClip(threeD, false, 0); }

        public AudioClip GetAudioClip(bool threeD, bool stream) { return GetAudioClip(threeD, stream, 0); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern AudioClip GetAudioClip(bool threeD, bool stream, int audioType);

        public extern MovieTexture movie
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern Object oggVorbis
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void LoadKavraWeb();

        public extern bool isDone
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // Reads a "file://" URL at once; other URLs give the empty string.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GetURL(string url);

        public extern float progress
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern float uploadProgress
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // Waits for the end of the download.
        public extern int bytesDownloaded
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern string url
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern AssetBundle assetBundle
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern ThreadPriority threadPriority
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }

    // Text from scripts straight into the player's log.
    public static class KavraLogWriter
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WriteStringToKavraLog(string s);
    }
}
