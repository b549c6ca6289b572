#pragma once
// Sets or unsets environment variables for a scope; every variable touched is put back as it was
// when the scope ends.
#include <cstdlib>
#include <string>
#include <vector>

class EnvironmentOverride
{
public:
    EnvironmentOverride() = default;
    // A null value unsets the variable.
    EnvironmentOverride(const char* name, const char* value) { Set(name, value); }
    ~EnvironmentOverride()
    {
        for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it)
        {
            if (it->hadValue)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

    void Set(const char* name, const char* value)
    {
        Save(name);
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    void Unset(const char* name) { Set(name, nullptr); }

private:
    struct Saved
    {
        std::string name;
        bool hadValue;
        std::string value;
    };
    // Only the first change of a name counts: that is the value to restore.
    void Save(const char* name)
    {
        for (const Saved& s : m_Saved)
            if (s.name == name)
                return;
        const char* old = getenv(name);
        m_Saved.push_back({name, old != nullptr, old != nullptr ? old : ""});
    }

    std::vector<Saved> m_Saved;
};
