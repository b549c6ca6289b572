#pragma once
// The engine's own script host (ScriptingHost), installed as both object-model hooks for a scope.
// Every call goes to the real host unchanged; on the way it notes what the engine asked for, so
// tests can check that a handle was freed or a UTF-8 copy released, which the runtime itself does
// not show.
#include <map>

#include "Runtime/Mono/ScriptingHost.h"

class ScopedScriptingHost : public ScriptingHost
{
public:
    ScopedScriptingHost()
    {
        m_PreviousObjectHost = SetManagedObjectHost(this);
        m_PreviousCallHost = SetScriptingCallHost(this);
    }
    ~ScopedScriptingHost() override
    {
        SetManagedObjectHost(m_PreviousObjectHost);
        SetScriptingCallHost(m_PreviousCallHost);
    }

    ScriptingObjectHandle NewStrongHandle(ScriptingObjectPtr object) override
    {
        return Note(ScriptingHost::NewStrongHandle(object), false);
    }
    ScriptingObjectHandle NewWeakHandle(ScriptingObjectPtr object) override
    {
        return Note(ScriptingHost::NewWeakHandle(object), true);
    }
    void FreeHandle(ScriptingObjectHandle handle) override
    {
        m_Handles[handle].freed = true;
        ScriptingHost::FreeHandle(handle);
    }
    char* StringToUTF8(ScriptingStringPtr string) override
    {
        char* text = ScriptingHost::StringToUTF8(string);
        ++utf8Conversions;
        if (text != nullptr)
            ++liveUTF8Copies;
        return text;
    }
    void FreeUTF8(char* text) override
    {
        if (text != nullptr)
            --liveUTF8Copies;
        ScriptingHost::FreeUTF8(text);
    }

    // Handles as the engine last made them (the runtime reuses the numbers of freed handles).
    bool IsWeak(ScriptingObjectHandle handle) const { return Find(handle).weak; }
    bool IsFreed(ScriptingObjectHandle handle) const { return Find(handle).freed; }
    bool WasMade(ScriptingObjectHandle handle) const { return m_Handles.count(handle) != 0; }

    int utf8Conversions = 0;
    int liveUTF8Copies = 0;

private:
    struct HandleNote
    {
        bool weak = false;
        bool freed = false;
    };
    ScriptingObjectHandle Note(ScriptingObjectHandle handle, bool weak)
    {
        if (handle != 0)
            m_Handles[handle] = HandleNote{weak, false};
        return handle;
    }
    HandleNote Find(ScriptingObjectHandle handle) const
    {
        auto found = m_Handles.find(handle);
        return found != m_Handles.end() ? found->second : HandleNote();
    }

    std::map<ScriptingObjectHandle, HandleNote> m_Handles;
    ManagedObjectHost* m_PreviousObjectHost;
    ScriptingCallHost* m_PreviousCallHost;
};
