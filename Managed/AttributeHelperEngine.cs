using System;
using System.Collections.Generic;

namespace KavraEngine
{
    // Attribute queries the engine makes about script classes.
    static class AttributeHelperEngine
    {
        // True for classes built on the editor's classes; the player never runs those.
        static bool CheckIsEditorScript(Type klass)
        {
            for (Type type = klass; type != null; type = type.BaseType)
            {
                string ns = type.Namespace;
                if (ns == "KavraEditor" || ns == "KavraEditorInternal")
                    return true;
            }
            return false;
        }

        // The component types that the class and its base classes require, the class's own first;
        // null when there are none. Asked at every AddComponent: the attribute walk allocates, so
        // each class's answer is kept (callers only read it).
        static Type[] GetRequiredComponents(Type klass)
        {
            if (klass == null)
                return null;
            Type[] known;
            lock (s_RequiredComponents)
            {
                if (s_RequiredComponents.TryGetValue(klass, out known))
                    return known;
            }
            known = FindRequiredComponents(klass);
            lock (s_RequiredComponents)
                s_RequiredComponents[klass] = known;
            return known;
        }

        static readonly Dictionary<Type, Type[]> s_RequiredComponents = new Dictionary<Type, Type[]>();

        static Type[] FindRequiredComponents(Type klass)
        {
            List<Type> required = null;
            for (Type type = klass; type != null; type = type.BaseType)
            {
                foreach (object attribute in type.GetCustomAttributes(typeof(RequireComponent), false))
                {
                    RequireComponent require = (RequireComponent)attribute;
                    AddRequired(ref required, require.m_Type0);
                    AddRequired(ref required, require.m_Type1);
                    AddRequired(ref required, require.m_Type2);
                }
            }
            return required != null ? required.ToArray() : null;
        }

        static void AddRequired(ref List<Type> required, Type type)
        {
            if (type == null)
                return;
            if (required == null)
                required = new List<Type>();
            required.Add(type);
        }
    }
}
