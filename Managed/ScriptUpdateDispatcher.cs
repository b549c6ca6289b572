using System;
using System.Reflection;
using System.Reflection.Emit;

namespace KavraEngine
{
    // Runs a run of script Update, LateUpdate or FixedUpdate calls with one call from the engine,
    // which costs far less than entering managed code once per script.
    static class ScriptUpdateDispatcher
    {
        // The call of a script's parameterless method on its instance.
        static Action Bind(object target, MethodInfo method)
        {
            return (Action)Delegate.CreateDelegate(typeof(Action), target, method);
        }

        // What Bind gives for any instance of the method's class, made once for the method: a small
        // method that builds the delegate directly, without the checks by reflection of each Bind.
        // Null when the method has not that shape or the runtime cannot emit it (Bind then serves).
        static Func<object, Action> MakeBinder(MethodInfo method)
        {
            Type owner = method.DeclaringType;
            if (owner == null || owner.IsValueType || owner.ContainsGenericParameters || method.IsStatic
                || method.IsAbstract || method.ReturnType != typeof(void) || method.GetParameters().Length != 0)
                return null;
            try
            {
                DynamicMethod binder = new DynamicMethod("Bind" + method.Name, typeof(Action),
                                                         new Type[] { typeof(object) },
                                                         typeof(ScriptUpdateDispatcher).Module, true);
                ILGenerator il = binder.GetILGenerator();
                il.Emit(OpCodes.Ldarg_0);
                il.Emit(OpCodes.Castclass, owner);
                // A virtual method is looked up on the instance, as a delegate made by reflection does.
                if (method.IsVirtual && !method.IsFinal)
                {
                    il.Emit(OpCodes.Dup);
                    il.Emit(OpCodes.Ldvirtftn, method);
                }
                else
                {
                    il.Emit(OpCodes.Ldftn, method);
                }
                il.Emit(OpCodes.Newobj, typeof(Action).GetConstructor(new Type[] { typeof(object), typeof(IntPtr) }));
                il.Emit(OpCodes.Ret);
                return (Func<object, Action>)binder.CreateDelegate(typeof(Func<object, Action>));
            }
            catch (Exception)
            {
                return null;
            }
        }

        // The instance's call through its method's binder.
        static Action BindWith(Func<object, Action> binder, object target)
        {
            return binder(target);
        }

        // Calls calls[start] to calls[count - 1] in order, skipping (and leaving) empty entries and
        // emptying each before its call. Stops at the first exception: returns its entry and hands it
        // out; count when every call returned.
        static int Run(Action[] calls, int start, int count, out Exception error)
        {
            error = null;
            for (int i = start; i < count; ++i)
            {
                Action call = calls[i];
                if (call == null)
                    continue;
                calls[i] = null;
                try
                {
                    call();
                }
                catch (Exception e)
                {
                    error = e;
                    return i;
                }
            }
            return count;
        }
    }
}
