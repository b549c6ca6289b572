using System;
using System.Collections;
using System.Collections.Generic;
using System.Threading;
using KavraEngine;
using Object = KavraEngine.Object;

namespace KavraTests
{
    // What the behaviour test support reads; these scripts log no events.
    public static class EventLog
    {
        public static string pendingLabel = "";
        public static string Take() { return ""; }
    }

    // A behaviour whose coroutine waits for a download and writes what it then sees.
    public class DownloadWaiter : MonoBehaviour
    {
        // Set by the test before the first use (no initializers: those would run after the test's write).
        public static string url;
        public static string seen;
        public static int frames;

        void Start() { StartCoroutine(Fetch()); }

        IEnumerator Fetch()
        {
            WWW www = new WWW(url);
            yield return www;
            seen = www.isDone + "|" + www.text + "|" + (www.error ?? "null") + "|" + www.bytes.Length + "|" +
                   www.responseHeaders["CONTENT-TYPE"] + "|" + www.progress;
            www.Dispose();
        }

        void Update() { ++frames; }
    }

    // Downloads from static calls: each answer is text, exceptions as "Full.Exception.Type|message".
    public static class DownloadProbe
    {
        static string Run(Func<string> f)
        {
            try
            {
                return f();
            }
            catch (Exception e)
            {
                return e.GetType().FullName + "|" + e.Message;
            }
        }

        static WWW WaitFor(WWW www)
        {
            for (int i = 0; i < 10000 && !www.isDone; ++i)
                Thread.Sleep(1);
            return www;
        }

        // The text and the UTF-16 length of the text.
        public static string Text(string url)
        {
            return Run(() => {
                WWW www = WaitFor(new WWW(url));
                string text = www.text;
                return text.Length + ":" + text;
            });
        }

        public static string Error(string url)
        {
            return Run(() => {
                WWW www = WaitFor(new WWW(url));
                return (www.error ?? "null") + "|" + www.size + "|" + www.bytes.Length;
            });
        }

        // The body the server echoes back for a POST with two headers.
        public static string Post(string url)
        {
            return Run(() => {
                Dictionary<string, string> headers = new Dictionary<string, string>();
                headers["X-Kavra-Probe"] = "42";
                headers["Content-Type"] = "text/plain";
                WWW www = WaitFor(new WWW(url, System.Text.Encoding.UTF8.GetBytes("posted body"), headers));
                return www.text + "|" + www.uploadProgress + "|" + www.url;
            });
        }

        public static string Disposed(string url)
        {
            return Run(() => {
                WWW www = new WWW(url);
                www.Dispose();
                www.Dispose(); // a second dispose does nothing
                return www.isDone.ToString();
            });
        }

        // While the server holds the body back: what a script reads too early, then cancelling.
        public static string TooEarly(string url)
        {
            return Run(() => {
                WWW www = new WWW(url);
                string early = www.isDone + "|" + www.bytes.Length + "|" + www.size + "|" + (www.assetBundle == null);
                www.Dispose();
                return early;
            });
        }

        public static string Seen() { return DownloadWaiter.seen; }

        public static string LocalFile(string url) { return Run(() => WWW.GetURL(url)); }

        public static string Log(string text)
        {
            return Run(() => {
                KavraLogWriter.WriteStringToKavraLog(text);
                KavraLogWriter.WriteStringToKavraLog(null);
                return "ok";
            });
        }

        public static string Priority(string url)
        {
            return Run(() => {
                WWW www = new WWW(url);
                www.threadPriority = KavraEngine.ThreadPriority.Low;
                string result = www.threadPriority.ToString();
                WaitFor(www);
                www.Dispose();
                return result;
            });
        }
    }
}
