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

    // Each instantiation is a class of its own.
    public class Hop<T>
    {
        public object next;
    }

    public struct AnyPair
    {
        public object item;
    }

    public class Wide
    {
        public object f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15, f16, f17, f18, f19, f20,
            f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38, f39, f40, f41, f42,
            f43, f44, f45, f46, f47, f48, f49, f50, f51, f52, f53, f54, f55, f56, f57, f58, f59, f60, f61, f62, f63, f64,
            f65, f66, f67, f68, f69, f70;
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
        public static Wide wide;
        public static AnyPair[] pairs;

        // Objects of more classes than the walk has met before, one after another in one object or
        // array, with the asset last.
        static object[] ManyClasses(Object asset)
        {
            const int kClasses = 70;
            object[] items = new object[kClasses + 1];
            System.Type type = typeof(int);
            for (int i = 0; i < kClasses; ++i)
            {
                type = typeof(Hop<>).MakeGenericType(type);
                items[i] = System.Activator.CreateInstance(type);
            }
            items[kClasses] = asset;
            return items;
        }

        public static void Hold(string where, Object asset)
        {
            switch (where)
            {
            case "static": staticField = asset; break;
            case "struct": structStatic.number = 1; structStatic.asset = asset; break;
            case "boxed": AssetPair pair; pair.number = 2; pair.asset = asset; boxedStruct = pair; break;
            case "list": list = new List<Object>(); list.Add(null); list.Add(asset); break;
            case "dictionary": dictionary = new Dictionary<string, Object>(); dictionary["a"] = asset; break;
            case "many classes in fields":
                wide = new Wide();
                object[] fields = ManyClasses(asset);
                for (int i = 0; i < fields.Length; ++i)
                    typeof(Wide).GetField("f" + i).SetValue(wide, fields[i]);
                break;
            case "many classes in structs":
                object[] items = ManyClasses(asset);
                pairs = new AnyPair[items.Length];
                for (int i = 0; i < items.Length; ++i)
                    pairs[i].item = items[i];
                break;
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
            wide = null;
            pairs = null;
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
