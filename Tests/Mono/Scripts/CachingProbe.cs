using KavraEngine;

namespace KavraTests
{
    // Drives the download cache from script code; results are joined into one text per call.
    public static class CachingProbe
    {
        public static string Space()
        {
            return Caching.spaceOccupied + " " + Caching.spaceUsed + " " + Caching.spaceFree + " " +
                   Caching.spaceAvailable + " " + Caching.maximumAvailableDiskSpace;
        }

        public static string SetMaximum(long bytes)
        {
            Caching.maximumAvailableDiskSpace = bytes;
            return Space();
        }

        public static string Versions(string url)
        {
            return Caching.IsVersionCached(url, 3) + " " + Caching.IsVersionCached(url, 4) + " " +
                   Caching.MarkAsUsed(url, 3) + " " + Caching.MarkAsUsed(url, 4) + " " +
                   Caching.DeleteFromCache(url) + " " + Caching.GetVersionFromCache(url);
        }

        public static string Flags()
        {
            bool before = Caching.enabled;
            Caching.enabled = false;
            bool off = Caching.enabled;
            Caching.enabled = true;
            return before + " " + off + " " + Caching.enabled + " " + Caching.ready;
        }

        public static string Delay(int seconds)
        {
            Caching.expirationDelay = seconds;
            return Caching.expirationDelay.ToString();
        }

        public static string Index()
        {
            string text = "";
            foreach (CacheIndex entry in Caching.index)
                text += entry.name + ":" + entry.bytesUsed + ":" + (entry.expires > 0) + ";";
            return text;
        }

        public static bool CleanNamed(string name) { return Caching.CleanNamedCache(name); }
        public static bool Clean() { return Caching.CleanCache(); }
    }
}
