#pragma once
// The one way native code calls managed methods: a ManagedArguments list, a ManagedInvocation
// around the method, target and list, an optional check, then the call. A thrown managed exception
// never reaches native code: the invocation keeps it and (unless told otherwise) logs it with the
// engine object it concerns. Invocations are short-lived values on the caller's stack: they hold
// raw managed references and take no GC handles.
#include <cstdint>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

struct ScriptMethod;

enum ManagedArgumentKind : int32_t
{
    kManagedArgumentBool = 0,
    kManagedArgumentInt = 1,
    kManagedArgumentFloat = 2,
    kManagedArgumentString = 3,
    // A reference whose class the check compares with the parameter's class.
    kManagedArgumentPointer = 4,
    // A reference the check does not look at.
    kManagedArgumentObject = 6,
};

class ManagedArguments
{
public:
    enum { kMaxArguments = 10 };

    ManagedArguments() { Clear(); }
    // The pointer array points into the object itself: no copies.
    ManagedArguments(const ManagedArguments&) = delete;
    ManagedArguments& operator=(const ManagedArguments&) = delete;

    // Each fills the next slot. Past kMaxArguments the argument is dropped, an error is logged and
    // the list is marked overflowed: invocations with it refuse to call.
    void AddBool(bool flag);
    void AddInt(int32_t value);
    void AddFloat(float value);
    // A new managed string (empty for null text).
    void AddString(const char* utf8);
    void AddPointer(MonoObject* object);
    void AddObject(MonoObject* object);
    void Clear();

    // What the runtime receives: value addresses for value kinds, the objects for reference kinds.
    void** GetPointerArray() { return m_Pointers; }
    int32_t GetCount() const { return m_Count; }
    ManagedArgumentKind GetKind(int32_t index) const { return (ManagedArgumentKind)m_Kinds[index]; }
    uint32_t GetValue(int32_t index) const { return m_Values[index]; }
    bool HasOverflowed() const { return m_Overflowed; }

    // Lowers the count to the method's parameter count when it is larger.
    void TrimToMethod(const ScriptMethod* method);
    // Same count as the method's parameters, and every non-null kind-4 argument of a class derived
    // from its parameter's class. Silent; false for an overflowed list.
    bool MatchesMethod(const ScriptMethod* method) const;

private:
    bool Reserve();

    uint32_t m_Values[kMaxArguments];
    void* m_Pointers[kMaxArguments];
    int32_t m_Kinds[kMaxArguments];
    int32_t m_Count;
    bool m_Overflowed;
};

// A call without arguments.
class ManagedInvocationBase
{
public:
    ManagedInvocationBase();
    explicit ManagedInvocationBase(ScriptMethod* method);
    // The method by name on the class (or a base class) through the method cache, flags 0.
    ManagedInvocationBase(MonoClass* klass, const char* methodName);
    // The class through the class cache, then as above.
    ManagedInvocationBase(const char* nameSpace, const char* className, const char* methodName);
    virtual ~ManagedInvocationBase() {}
    ManagedInvocationBase(const ManagedInvocationBase&) = delete;
    ManagedInvocationBase& operator=(const ManagedInvocationBase&) = delete;

    // Calls the method; a thrown exception lands in the slot (may be null) and in `exception`, is
    // logged unless logException is false, and gives a null result. On a thread other than the main
    // thread that is not attached, the call attaches around itself (refused and logged when the
    // attachment table is full); the result and `exception` are then unsafe to use after it
    // returns (the collector no longer sees that thread's stack): callers that need them attach
    // first (BeginScriptingThreadCall).
    virtual MonoObject* Invoke(MonoObject** exceptionSlot);
    // Logs and answers false for no method or a target that does not fit the method's kind.
    virtual bool Check();

    ScriptMethod* method;
    // The instance for instance methods; null for static methods.
    MonoObject* target;
    // The engine object log entries name (0 for none).
    int32_t context;
    bool logException;
    // The exception of the last call; null when it did not throw.
    MonoObject* exception;

protected:
    MonoObject* InvokeWithArguments(ManagedArguments& arguments, MonoObject** exceptionSlot);
};

class ManagedInvocation : public ManagedInvocationBase
{
public:
    ManagedInvocation() {}
    explicit ManagedInvocation(ScriptMethod* method) : ManagedInvocationBase(method) {}
    ManagedInvocation(MonoClass* klass, const char* methodName) : ManagedInvocationBase(klass, methodName) {}
    ManagedInvocation(const char* nameSpace, const char* className, const char* methodName)
        : ManagedInvocationBase(nameSpace, className, methodName)
    {
    }

    MonoObject* Invoke(MonoObject** exceptionSlot) override;
    bool Check() override;

    // Invoke with a local slot: only the result is returned.
    MonoObject* InvokeNoException();
    // Check, then (when it passed) InvokeNoException; null when the check failed.
    MonoObject* CheckAndInvoke();
    // False when the call threw or returned nothing; else the returned Boolean.
    bool InvokeBool(MonoObject** exceptionSlot);
    void TrimArguments();

    // The arguments (an overflowed list makes every call refuse).
    ManagedArguments arguments;

    // The static method of that name on the class, any parameter count, through
    // InvokeOnAttachedThread; missing method or a throw: logged, null. exceptionSlot may be null.
    static MonoObject* CallMethodByName(MonoClass* klass, const char* methodName, void** argumentPointers,
                                        MonoObject** exceptionSlot = nullptr);
};

// The static method found in the engine namespaces (FindMethodInEngineNamespaces), as above.
MonoObject* CallStaticMethodInEngineNamespaces(const char* className, const char* methodName, void** argumentPointers,
                                               MonoObject** exceptionSlot = nullptr);
// mono_runtime_invoke when the calling thread is attached; otherwise logs "Thread is not attached
// to scripting runtime" and returns null without calling.
MonoObject* InvokeOnAttachedThread(MonoMethod* method, MonoObject* target, void** argumentPointers,
                                   MonoObject** exceptionSlot);
