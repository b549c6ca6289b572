using System;
using System.Collections;
using System.Globalization;
using KavraEngine;

// Engine component classes the engine assembly leaves out; the program gives them producible
// stand-ins on their class IDs.
namespace KavraEngine
{
    public sealed class Light : Behaviour
    {
    }
}

namespace KavraTests
{
    // The event log the test support reads; these scripts log nothing.
    public static class EventLog
    {
        public static string pendingLabel = "";
        public static string Take() { return ""; }
    }

    public class Listener : MonoBehaviour
    {
        public static string heard = "";
        void Ping(object value) { heard += name + ":" + (value == null ? "null" : value.ToString()) + " "; }
    }

    public class SpecialListener : Listener
    {
    }

    // Runs one binding call named by op on the given objects and describes its outcome: the result,
    // or the exception's class and message.
    public static class Probe
    {
        static string F(float v) { return v.ToString("0.###", CultureInfo.InvariantCulture); }
        static string V(Vector3 v) { return "(" + F(v.x) + "," + F(v.y) + "," + F(v.z) + ")"; }
        static string Q(Quaternion q) { return "(" + F(q.x) + "," + F(q.y) + "," + F(q.z) + "," + F(q.w) + ")"; }

        static string Describe(object result)
        {
            if (result == null)
                return "null";
            KavraEngine.Object engineObject = result as KavraEngine.Object;
            if ((object)engineObject != null)
            {
                if (!engineObject)
                    return "dead";
                return engineObject is Component ? engineObject.name + ":" + engineObject.GetType().Name : engineObject.name;
            }
            if (result is Vector3)
                return V((Vector3)result);
            if (result is Quaternion)
                return Q((Quaternion)result);
            if (result is bool)
                return (bool)result ? "true" : "false";
            if (result is float)
                return F((float)result);
            if (result is Array)
            {
                string text = "[";
                foreach (object element in (Array)result)
                    text += (text.Length > 1 ? " " : "") + Describe(element);
                return text + "]";
            }
            return result.ToString();
        }

        // An engine type by name, else a type of this assembly or corlib.
        static Type TypeNamed(string text)
        {
            return Type.GetType(text + ", KavraEngine") ?? Type.GetType(text);
        }

        public static string Run(string op, object a, object b, string text, int n)
        {
            try
            {
                return Describe(Call(op, a, b, text, n));
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        static Vector3 ParseVector(string text)
        {
            string[] parts = text.Split(',');
            return new Vector3(float.Parse(parts[0], CultureInfo.InvariantCulture), float.Parse(parts[1], CultureInfo.InvariantCulture),
                               float.Parse(parts[2], CultureInfo.InvariantCulture));
        }

        static Quaternion ParseQuaternion(string text)
        {
            string[] parts = text.Split(',');
            return new Quaternion(float.Parse(parts[0], CultureInfo.InvariantCulture), float.Parse(parts[1], CultureInfo.InvariantCulture),
                                  float.Parse(parts[2], CultureInfo.InvariantCulture), float.Parse(parts[3], CultureInfo.InvariantCulture));
        }

        static object Call(string op, object a, object b, string text, int n)
        {
            KavraEngine.Object o = a as KavraEngine.Object;
            Component c = a as Component;
            GameObject g = a as GameObject;
            Transform t = a as Transform;
            switch (op)
            {
                // --- Object ---
                case "name": return o.name;
                case "set_name": o.name = text; return o.name;
                case "hideFlags": return (int)o.hideFlags;
                case "set_hideFlags": o.hideFlags = (HideFlags)n; return (int)o.hideFlags;
                case "ToString": return o.ToString();
                case "Instantiate": return KavraEngine.Object.Instantiate(o);
                case "InstantiateAt":
                {
                    KavraEngine.Object copy = KavraEngine.Object.Instantiate(o, ParseVector(text), new Quaternion(0F, 0.7071068F, 0F, 0.7071068F));
                    Transform placed = copy is GameObject ? ((GameObject)copy).transform : ((Component)copy).transform;
                    return Describe(copy) + " " + V(placed.position) + " " + Q(placed.rotation);
                }
                case "DontDestroyOnLoad": KavraEngine.Object.DontDestroyOnLoad(o); return "done";
                case "Destroy": KavraEngine.Object.Destroy(o); return "done";
                case "DestroyImmediate": KavraEngine.Object.DestroyImmediate(o, n != 0); return "done";

                // --- Component ---
                case "c.transform": return c.transform;
                case "c.gameObject": return c.gameObject;
                case "c.GetComponent": return c.GetComponent(Type.GetType(text + ", KavraEngine") ?? Type.GetType(text));
                case "c.GetComponents": return c.GetComponents(typeof(Component));
                case "c.GetOfType": return c.GetComponent(TypeNamed(text));
                case "c.GetListener": return c.GetComponent<Listener>();
                case "c.GetTransform": return c.GetComponent<Transform>();
                case "c.GetRigidbody": return c.GetComponent<Rigidbody>();
                case "c.GetCollider": return c.GetComponent<Collider>();
                case "c.GetSpecialListener": return c.GetComponent<SpecialListener>();
                case "c.GetComponentsTyped": return c.GetComponents<Collider>();
                case "c.rigidbody": return c.rigidbody;
                case "c.camera": return c.camera;
                case "c.light": return c.light;
                case "c.collider": return c.collider;
                case "c.renderer": return c.renderer;
                case "c.active": return c.active;
                case "c.set_active": c.active = n != 0; return c.active;
                case "c.tag": return c.tag;
                case "c.set_tag": c.tag = text; return c.tag;
                case "c.CompareTag": return c.CompareTag(text);
                case "c.SendMessage": Listener.heard = ""; c.SendMessage(text, "v", (SendMessageOptions)n); return Listener.heard;
                case "c.SendMessageUpwards": Listener.heard = ""; c.SendMessageUpwards(text, "v"); return Listener.heard;
                case "c.BroadcastMessage": Listener.heard = ""; c.BroadcastMessage(text, "v"); return Listener.heard;

                // --- GameObject ---
                case "new": return new GameObject(text);
                case "CreatePrimitive": return GameObject.CreatePrimitive((PrimitiveType)n);
                case "g.transform": return g.transform;
                case "g.GetComponent": return g.GetComponent(typeof(Transform));
                case "g.GetComponentByName": return g.GetComponent(text);
                case "g.GetComponents": return g.GetComponents(typeof(Component));
                case "g.GetOfType": return g.GetComponent(TypeNamed(text));
                case "g.GetAllOfType": return g.GetComponents(TypeNamed(text));
                case "g.GetRigidbody": return g.GetComponent<Rigidbody>();
                case "g.GetListener": return g.GetComponent<Listener>();
                case "g.GetSpecialListener": return g.GetComponent<SpecialListener>();
                case "g.GetComponentsInChildren": return g.GetComponentsInChildren<Transform>(n != 0);
                case "g.rigidbody": return g.rigidbody;
                case "g.camera": return g.camera;
                case "g.light": return g.light;
                case "g.collider": return g.collider;
                case "g.isStatic": return g.isStatic;
                case "g.set_isStatic": g.isStatic = true; return g.isStatic;
                case "g.layer": return g.layer;
                case "g.set_layer": g.layer = n; return g.layer;
                case "g.active": return g.active;
                case "g.set_active": g.active = n != 0; return g.activeSelf;
                case "g.SetActive": g.SetActive(n != 0); return g.activeSelf;
                case "g.activeSelf": return g.activeSelf;
                case "g.activeInHierarchy": return g.activeInHierarchy;
                case "g.SetActiveRecursively": g.SetActiveRecursively(n != 0); return g.activeSelf;
                case "g.tag": return g.tag;
                case "g.set_tag": g.tag = text; return g.tag;
                case "g.CompareTag": return g.CompareTag(text);
                case "FindGameObjectWithTag": return GameObject.FindGameObjectWithTag(text);
                case "FindGameObjectsWithTag": return GameObject.FindGameObjectsWithTag(text);
                case "Find": return GameObject.Find(text);
                case "g.SendMessage": Listener.heard = ""; g.SendMessage(text, "v", (SendMessageOptions)n); return Listener.heard;
                case "g.SendMessageUpwards": Listener.heard = ""; g.SendMessageUpwards(text, "v"); return Listener.heard;
                case "g.BroadcastMessage": Listener.heard = ""; g.BroadcastMessage(text, "v"); return Listener.heard;
                case "g.AddComponent": return g.AddComponent(text);
                case "g.AddComponentType": return g.AddComponent(typeof(Listener));
                case "g.PlayAnimation": g.PlayAnimation(null); return "done";
                case "g.StopAnimation": g.StopAnimation(); return "done";

                // --- Transform ---
                case "position": return t.position;
                case "set_position": t.position = ParseVector(text); return t.position;
                case "localPosition": return t.localPosition;
                case "set_localPosition": t.localPosition = ParseVector(text); return t.localPosition;
                case "localEulerAngles": return t.localEulerAngles;
                case "set_localEulerAngles": t.localEulerAngles = ParseVector(text); return t.localEulerAngles;
                case "rotation": return t.rotation;
                case "set_rotation": t.rotation = ParseQuaternion(text); return t.rotation;
                case "localRotation": return t.localRotation;
                case "set_localRotation": t.localRotation = ParseQuaternion(text); return t.localRotation;
                case "localScale": return t.localScale;
                case "set_localScale": t.localScale = ParseVector(text); return t.localScale;
                case "lossyScale": return t.lossyScale;
                case "parent": return t.parent;
                case "set_parent": t.parent = b as Transform; return t.parent;
                case "localToWorld": { Matrix4x4 m = t.localToWorldMatrix; return F(m.m03) + "," + F(m.m13) + "," + F(m.m23) + "," + F(m.m00); }
                case "worldToLocal": { Matrix4x4 m = t.worldToLocalMatrix; return F(m.m03) + "," + F(m.m13) + "," + F(m.m23) + "," + F(m.m00); }
                case "RotateAround": t.RotateAround(ParseVector(text), n); return t.rotation;
                case "RotateWorld": t.Rotate(ParseVector(text), n, Space.World); return t.rotation;
                case "RotateLocal": t.Rotate(ParseVector(text), n); return t.rotation;
                case "LookAt": t.LookAt(ParseVector(text)); return t.rotation;
                case "LookAtUp": t.LookAt(ParseVector(text), new Vector3(0F, 0F, 1F)); return t.rotation;
                case "forward": return t.forward;
                case "TransformDirection": return t.TransformDirection(ParseVector(text));
                case "InverseTransformDirection": return t.InverseTransformDirection(ParseVector(text));
                case "TransformPoint": return t.TransformPoint(ParseVector(text));
                case "InverseTransformPoint": return t.InverseTransformPoint(ParseVector(text));
                case "root": return t.root;
                case "childCount": return t.childCount + "/" + t.GetChildCount();
                case "GetChild": return t.GetChild(n);
                case "DetachChildren": t.DetachChildren(); return t.childCount;
                case "t.Find": return t.Find(text);
                case "IsChildOf": return t.IsChildOf(b as Transform);
                case "hasChanged": return t.hasChanged;
                case "set_hasChanged": t.hasChanged = n != 0; return t.hasChanged;
                case "children":
                {
                    string names = "";
                    foreach (Transform child in t)
                        names += (names.Length > 0 ? " " : "") + child.name;
                    return names;
                }
            }
            return "unknown op " + op;
        }
    }
}
