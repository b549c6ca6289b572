using System.Collections;
using System.Collections.Generic;
using KavraEngine;

namespace KavraTests
{
    // What the behaviour test support expects of every test assembly; these scripts log nothing.
    public static class EventLog
    {
        public static string pendingLabel = "";
        public static string Take() { return ""; }
    }

    public struct AssetPair
    {
        public int number;
        public Object asset;
    }

    public class AssetNode
    {
        public AssetNode next;
        public Object asset;
    }

    // The managed places an engine object can be held from, each set by name; Clear empties them all.
    public static class UnloadHolders
    {
        public static Object staticField;
        public static AssetPair structStatic;
        public static object boxedStruct;
        public static List<Object> list;
        public static Dictionary<string, Object> dictionary;
        public static AssetNode chain;
        public static AssetNode[] nodes;

        public static void Hold(string where, Object asset)
        {
            switch (where)
            {
            case "static": staticField = asset; break;
            case "struct": structStatic.number = 1; structStatic.asset = asset; break;
            case "boxed": AssetPair pair; pair.number = 2; pair.asset = asset; boxedStruct = pair; break;
            case "list": list = new List<Object>(); list.Add(null); list.Add(asset); break;
            case "dictionary": dictionary = new Dictionary<string, Object>(); dictionary["a"] = asset; break;
            case "chain":
                for (int i = 0; i < 50; ++i) { AssetNode node = new AssetNode(); node.next = chain; chain = node; }
                chain.next.next.asset = asset;
                break;
            }
        }

        public static void Clear()
        {
            staticField = null;
            structStatic = new AssetPair();
            boxedStruct = null;
            list = null;
            dictionary = null;
            chain = null;
            nodes = null;
        }

        // Fresh nodes, one per asset, in one array: they are young when the walk meets them.
        public static void HoldInFreshNodes(Object[] assets)
        {
            nodes = new AssetNode[assets.Length];
            for (int i = 0; i < assets.Length; ++i) { nodes[i] = new AssetNode(); nodes[i].asset = assets[i]; }
        }

        public static void Collect(int generation) { System.GC.Collect(generation); }
        public static int CollectionCount(int generation) { return System.GC.CollectionCount(generation); }

        public static AsyncOperation UnloadUnused() { return Resources.UnloadUnusedAssets(); }
    }

    public class UnloadHolderBehaviour : MonoBehaviour
    {
        // Not serialized: only the managed walk sees it.
        private Object held;
        private UnloadHolderBehaviour other;
        // Serialized: the engine's own references see it.
        public Object serializedAsset;

        public void HoldPrivately(Object asset) { held = asset; }
        public bool IsHolding() { return held != null || other != null; }
        public void Pair(UnloadHolderBehaviour with) { other = with; with.other = this; }
        public void HoldInCoroutine(Object asset) { StartCoroutine(Keep(asset)); }

        IEnumerator Keep(Object asset)
        {
            Object local = asset;
            while (local != null)
                yield return null;
        }
    }
}
