using System;
using System.Collections;
using KavraEngine;

namespace KavraTests
{

// The Behaviour and MonoBehaviour bindings called from a real script component, each call's
// outcome as text: "ok <result>" or "<exception class>: <message>".
public class BindingErrors : MonoBehaviour
{
    public static BindingErrors last;
    public static int pings;

    void Awake() { last = this; }

    void Ping() { ++pings; }

    IEnumerator Forever()
    {
        while (true)
            yield return null;
    }

    static string Outcome(Func<string> call)
    {
        try
        {
            return "ok " + call();
        }
        catch (Exception e)
        {
            return e.GetType().Name + ": " + e.Message;
        }
    }

    public static string Run(string what)
    {
        BindingErrors self = last;
        switch (what)
        {
        case "get enabled": return Outcome(() => self.enabled.ToString());
        case "disable": return Outcome(() => { self.enabled = false; return self.enabled.ToString(); });
        case "enable": return Outcome(() => { self.enabled = true; return self.enabled.ToString(); });
        case "useGUILayout off": return Outcome(() => { self.useGUILayout = false; return self.useGUILayout.ToString(); });
        case "useGUILayout on": return Outcome(() => { self.useGUILayout = true; return self.useGUILayout.ToString(); });
        case "repeat rate -1": return Outcome(() => { self.InvokeRepeating("Ping", 0f, -1f); return ""; });
        case "repeat rate 1e-6": return Outcome(() => { self.InvokeRepeating("Ping", 0f, 0.000001f); return ""; });
        case "repeat rate 0": return Outcome(() => { self.InvokeRepeating("Ping", 0f, 0f); return self.IsInvoking("Ping").ToString(); });
        case "invoke": return Outcome(() => { self.Invoke("Ping", 0f); return self.IsInvoking().ToString(); });
        case "cancel": return Outcome(() => { self.CancelInvoke(); return self.IsInvoking("Ping").ToString(); });
        case "start null enumerator": return Outcome(() => { self.StartCoroutine_Auto(null); return ""; });
        case "start null name": return Outcome(() => { self.StartCoroutine((string)null, null); return ""; });
        case "start by name": return Outcome(() => (self.StartCoroutine("Forever") != null).ToString());
        case "start enumerator": return Outcome(() => (self.StartCoroutine(self.Forever()) != null).ToString());
        case "stop by name": return Outcome(() => { self.StopCoroutine("Forever"); return ""; });
        case "stop all": return Outcome(() => { self.StopAllCoroutines(); return ""; });
        }
        return "unknown case " + what;
    }
}
}
