#pragma once
// A typed key-value store kept in one file: the platform's preference store. Every Save writes
// a temporary file next to the store and renames it over the old one, so a crash leaves either
// the old or the new contents, never a torn file.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class PreferenceStore
{
public:
    enum class Type : char
    {
        String = 's',
        Int = 'i',
        Float = 'f',
        // A flag (0 or 1): read as an integer, never as a float.
        Bool = 'c',
    };

    explicit PreferenceStore(std::string path);

    const std::string& GetPath() const { return m_Path; }

    // Replaces the contents with the file's. A missing file is an empty store. From a damaged one
    // every entry that reads is kept, the damaged ones are named in a warning, the file is copied to
    // "<path>.damaged" (so the next Save loses nothing of it) and the result is false.
    bool Load();
    // Writes the whole store atomically, creating missing folders. False (and logged) on failure.
    bool Save() const;

    bool HasKey(const std::string& key) const { return m_Values.count(key) != 0; }
    // False when the key is missing.
    bool GetType(const std::string& key, Type& type) const;
    void DeleteKey(const std::string& key) { m_Values.erase(key); }
    void DeleteAll() { m_Values.clear(); }
    size_t GetCount() const { return m_Values.size(); }

    void SetString(const std::string& key, const std::string& value);
    void SetInt(const std::string& key, int32_t value);
    void SetFloat(const std::string& key, float value);
    void SetBool(const std::string& key, bool value);
    // The stored value when the key holds one of that type, else the default. An integer read
    // also takes a stored flag (0 or 1).
    std::string GetString(const std::string& key, const std::string& defaultValue = std::string()) const;
    int32_t GetInt(const std::string& key, int32_t defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;

    // The file form, exposed for the loader's tests. Deserialize keeps every entry that reads and
    // skips damaged stretches to the next entry that does; false when anything was damaged, each
    // damaged part then described in damaged (when given).
    std::string Serialize() const;
    bool Deserialize(const std::string& data, std::vector<std::string>* damaged = nullptr);

    // Called by Save once the temporary file is written and before it replaces the store's file:
    // tests end the process there to show that an interrupted write leaves the old file. Null
    // (the default) for none.
    using BeforeReplaceHook = void (*)(const std::string& temporaryPath);
    static void SetBeforeReplaceHookForTests(BeforeReplaceHook hook);

private:
    struct Value
    {
        Type type;
        std::string text; // strings as is; numbers in their exact text form
    };
    std::string m_Path;
    std::map<std::string, Value> m_Values;
};
