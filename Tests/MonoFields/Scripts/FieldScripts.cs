// Script classes whose fields the script-field tests store and read back.
using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using KavraEngine;

namespace FieldTests
{
    public enum ByteEnum : byte { Zero = 0, Big = 200 }
    public enum IntEnum { Minus = -7, Plus = 9 }
    public enum ShortEnum : short { One = 1 }

    [Serializable]
    public class Leaf
    {
        public int number;
        public string word;
        public Leaf() { number = -1; word = "fresh"; }
        public Leaf(int n, string w) { number = n; word = w; }
    }

    // Every kind of stored field, filled with values that tell each field apart.
    public class AllTypes : MonoBehaviour
    {
        public bool flag;
        public byte small;
        public int count;
        public float ratio;
        public double precise;
        public string text;
        public Vector2 v2;
        public Vector3 v3;
        public Vector4 v4;
        public Rect rect;
        public Quaternion rotation;
        public Matrix4x4 matrix;
        public Bounds box;
        public Color color;
        public Color32 color32;
        public LayerMask mask;
        public ByteEnum byteEnum;
        public IntEnum intEnum;
        public Leaf leaf;
        public byte[] bytes;
        public bool[] flags;
        public int[] ints;
        public float[] floats;
        public string[] texts;
        public Vector2[] v2s;
        public Vector3[] v3s;
        public Vector4[] v4s;
        public Quaternion[] rotations;
        public Matrix4x4[] matrices;
        public Color[] colors;
        public Color32[] colors32;
        public Rect[] rects;
        public LayerMask[] masks;
        public ByteEnum[] byteEnums;
        public IntEnum[] intEnums;
        public List<int> intList;
        public List<string> stringList;
        public List<Leaf> leafList;
        public Leaf[] leaves;
        public GameObject target;
        public Component part;
        public GameObject[] targets;
        public List<Component> partList;
        public AnimationCurve curve;
        public Gradient gradient;
        public int last;

        public void Fill()
        {
            flag = true;
            small = 201;
            count = -123456;
            ratio = 1.5f;
            precise = 2.25e100;
            text = "h\u00e9llo";
            v2 = new Vector2(1, 2);
            v3 = new Vector3(3, 4, 5);
            v4 = new Vector4(6, 7, 8, 9);
            rect = new Rect(10, 11, 12, 13);
            rotation = new Quaternion(0.5f, -0.5f, 0.25f, 1);
            matrix = new Matrix4x4();
            matrix.m00 = 1; matrix.m01 = 5; matrix.m10 = 2; matrix.m23 = 7; matrix.m33 = 1;
            box = new Bounds(new Vector3(1, 2, 3), new Vector3(4, 6, 8));
            color = new Color(0.25f, 0.5f, 0.75f, 1);
            color32 = new Color32(1, 2, 3, 4);
            mask = 0x10203;
            byteEnum = ByteEnum.Big;
            intEnum = IntEnum.Minus;
            leaf = new Leaf(7, "leaf");
            bytes = new byte[] { 1, 2, 255 };
            flags = new bool[] { true, false, true, true, false };
            ints = new int[] { -1, 0, 1 << 30 };
            floats = new float[] { 0.5f, -2 };
            texts = new string[] { "a", "", null, "\u00fcber" };
            v2s = new Vector2[] { new Vector2(1, -1) };
            v3s = new Vector3[] { new Vector3(1, 2, 3), new Vector3(-4, -5, -6) };
            v4s = new Vector4[] { new Vector4(1, 2, 3, 4) };
            rotations = new Quaternion[] { new Quaternion(0, 0, 0, 1) };
            Matrix4x4 m = new Matrix4x4();
            m.m01 = 5; m.m32 = -3;
            matrices = new Matrix4x4[] { m, new Matrix4x4() };
            colors = new Color[] { new Color(1, 0, 0), new Color(0, 1, 0, 0.5f) };
            colors32 = new Color32[] { new Color32(9, 8, 7, 6) };
            rects = new Rect[] { new Rect(1, 2, 3, 4) };
            masks = new LayerMask[] { 5, -1 };
            byteEnums = new ByteEnum[] { ByteEnum.Zero, ByteEnum.Big, ByteEnum.Big };
            intEnums = new IntEnum[] { IntEnum.Plus };
            intList = new List<int>(8);
            intList.Add(3); intList.Add(2); intList.Add(1);
            stringList = new List<string> { "x", "y" };
            leafList = new List<Leaf> { new Leaf(1, "one"), null };
            leaves = new Leaf[] { new Leaf(2, "two") };
            last = 77;
        }
    }

    // Fields that are and are not stored.
    public class SelectionBase : MonoBehaviour
    {
        public int baseField;
        int basePrivate;
        [SerializeField] int baseMarked;
        protected int baseProtected;
        internal int baseInternal;

        public int Unused() { return basePrivate + baseMarked + baseProtected + baseInternal; }
    }

    [SerializePrivateVariables]
    public class Selection : SelectionBase
    {
        public int pub;
        int priv;
        [NonSerialized] public int skipped;
        public readonly int readOnly;
        public const int Constant = 3;
        public static int shared;
        public long wide;
        public uint unsigned;
        public short narrow;
        public char letter;
        public object anything;
        public sbyte signedByte;
        public ulong unsignedWide;
        public ushort unsignedNarrow;
        public ShortEnum shortEnum;
        public ShortEnum[] shortEnums;
        public Action callback;
        public double[] doubles;
        public Bounds[] boxes;
        public int[,] grid;
        public int[][] jagged;
        public Selection self;
        public SelfHolder holder;
        public AnimationCurve[] curves;
        public Resolution resolution;

        public int UnusedToo() { return priv; }
    }

    // A nested class with a field of its own type, which is not stored.
    [Serializable]
    public class SelfHolder
    {
        public int before;
        public SelfHolder same;
        public int after;
    }

    // Values whose stored bytes the tests look at, at known offsets.
    public class Edges : MonoBehaviour
    {
        public Matrix4x4 matrix;
        public Color32 color32;
        public double precise;
        public bool flag;
        public byte small;
        public int count;

        public void Fill()
        {
            matrix.m01 = 5;
            color32 = new Color32(1, 2, 3, 4);
            precise = 1.0 / 3;
            flag = true;
            small = 7;
            count = 9;
        }
    }

    // A nested chain deeper than the walk goes: Depth1 at depth 1 ... Depth9.
    [Serializable] public class Depth9 { public int before; public int after; }
    [Serializable] public class Depth8 { public int before; public Depth9 next; public int after; }
    [Serializable] public class Depth7 { public int before; public Depth8 next; public int after; }
    [Serializable] public class Depth6 { public int before; public Depth7 next; public int after; }
    [Serializable] public class Depth5 { public int before; public Depth6 next; public int after; }
    [Serializable] public class Depth4 { public int before; public Depth5 next; public int after; }
    [Serializable] public class Depth3 { public int before; public Depth4 next; public int after; }
    [Serializable] public class Depth2 { public int before; public Depth3 next; public int after; }
    [Serializable] public class Depth1 { public int before; public Depth2 next; public Depth2[] nexts; public int after; }
    [Serializable] public class CycleA { public int a; public CycleB b; }
    [Serializable] public class CycleB { public int b; public CycleA a; }

    public class Deep : MonoBehaviour
    {
        public Depth1 chain;
        public CycleA cycle;
        public int tail;
    }

    // A class that is not [Serializable] and an abstract one: never stored as nested classes.
    public class NotSerializable { public int value; }
    [Serializable] public abstract class AbstractLeaf { public int value; }

    public class Skipped : MonoBehaviour
    {
        public NotSerializable plain;
        public AbstractLeaf abstractLeaf;
        public NotSerializable[] plains;
        public int kept;
    }

    // Two versions of one script: fields removed, added and retyped between them.
    public class ChangedBefore : MonoBehaviour
    {
        public int kept = 1;
        public int removed = 2;
        public int retyped = 7;
        public string renamedText = "old";
        public int[] numbers = { 4, 5 };
        public string[] words = { "w" };
        public Leaf leaf = new Leaf(3, "three");
        public GameObject target;
        public byte narrowed = 9;
        public string oldName = "renamed";
        public string retypedText = "text";
    }

    public class ChangedAfter : MonoBehaviour
    {
        public int kept = -1;
        public float retyped = -1;
        public int added = 42;
        public int[] numbers;
        public int[] missingInts = { 1, 2 };
        public string[] missingWords = { "keep" };
        public Leaf leaf;
        public Leaf missingLeaf = new Leaf(8, "eight");
        public GameObject target;
        public GameObject missingTarget;
        public int narrowed = -1;
        public string renamedText = "unset";
        public string newName = "unset";
        public int retypedText = 66;
    }

    // Elements that store nothing, at the end of the data.
    [Serializable] public class EmptyLeaf { }
    public class Empties : MonoBehaviour
    {
        public int before = 3;
        public EmptyLeaf[] empties;
        public void Fill() { empties = new EmptyLeaf[] { new EmptyLeaf(), null, new EmptyLeaf() }; }
    }

    // Empty arrays and strings only: each count lies at a known offset (4 bytes apart, in this order).
    public class Counts : MonoBehaviour
    {
        public int[] ints;
        public string text;
        public string[] texts;
        public Leaf[] leaves;
        public GameObject[] targets;
        public Color32[] colors;
        public RectOffset[] offsets;
        public GUIStyle[] styles;
        public List<int> list;
        public byte[] bytes;
        public Vector3[] points;
        public int after = 5;
    }

    // References typed by script classes.
    public class Referrer : MonoBehaviour
    {
        public Referrer peer;
        public AllTypes other;
        public MonoBehaviour anyScript;
        public Referrer[] peers;
    }

    // Objects wrapping engine records.
    public class Styled : MonoBehaviour
    {
        public RectOffset offset;
        public GUIStyle style;
        public RectOffset[] offsets;
        public GUIStyle[] styles;
        public AnimationCurve curve;
        public Gradient gradient;
        public int after = 5;
    }

    // The fields of a stored GUI skin (the engine's GUISkin script asset): its font, the styles of the
    // six built-in controls and the custom styles.
    public class Skinned : MonoBehaviour
    {
        public Font m_Font;
        public GUIStyle m_box;
        public GUIStyle m_button;
        public GUIStyle m_toggle;
        public GUIStyle m_label;
        public GUIStyle m_textField;
        public GUIStyle m_window;
        public GUIStyle[] m_CustomStyles;

        public void Fill()
        {
            m_box = new GUIStyle();
            m_button = new GUIStyle();
            m_CustomStyles = new GUIStyle[] { new GUIStyle(), new GUIStyle(), new GUIStyle() };
        }
    }

    // Formats field values so tests can compare what a read gave with what was written.
    public static class Text
    {
        public static string Field(object target, string name)
        {
            for (Type type = target.GetType(); type != null; type = type.BaseType)
            {
                FieldInfo field = type.GetField(name, BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.DeclaredOnly);
                if (field != null)
                    return Of(field.GetValue(target), 0);
            }
            return "<no field " + name + ">";
        }

        public static string Of(object value, int depth)
        {
            if (value == null)
                return "null";
            if (depth > 12)
                return "...";
            if (value is string)
                return "\"" + value + "\"";
            if (value is float)
                return ((float)value).ToString("R", CultureInfo.InvariantCulture);
            if (value is double)
                return ((double)value).ToString("R", CultureInfo.InvariantCulture);
            if (value is bool)
                return (bool)value ? "true" : "false";
            if (value is Enum)
                return Convert.ToInt64(value).ToString(CultureInfo.InvariantCulture);
            if (value is KavraEngine.Object)
                return "#" + ((KavraEngine.Object)value).GetInstanceID();
            if (value is AnimationCurve || value is Gradient || value is RectOffset || value is GUIStyle)
            {
                FieldInfo pointer = value.GetType().GetField("m_Ptr", BindingFlags.Instance | BindingFlags.NonPublic);
                return (IntPtr)pointer.GetValue(value) == IntPtr.Zero ? "no record" : "record";
            }
            if (value is IList)
            {
                List<string> items = new List<string>();
                foreach (object item in (IList)value)
                    items.Add(Of(item, depth + 1));
                return "[" + string.Join(",", items.ToArray()) + "]";
            }
            Type type = value.GetType();
            if (type.IsPrimitive)
                return Convert.ToString(value, CultureInfo.InvariantCulture);
            List<string> fields = new List<string>();
            foreach (FieldInfo field in type.GetFields(BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic))
                fields.Add(Of(field.GetValue(value), depth + 1));
            return (type.IsValueType ? "(" : "{") + string.Join(",", fields.ToArray()) + (type.IsValueType ? ")" : "}");
        }
    }
}
