#pragma once
// The text of a shader program file. The player only keeps it as a text asset so that files
// holding one load; nothing reads it.
#include <string>

#include "Runtime/Mono/TextAsset.h"

class CGProgram : public TextAsset
{
    KAVRA_DECLARE_OBJECT_CLASS(CGProgram, TextAsset)
    KAVRA_DECLARE_SERIALIZE(CGProgram)

public:
    CGProgram(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}
    ~CGProgram() override;

    // The name string (nothing in the player sets it).
    const std::string& GetDeclaredName() const override { return m_ProgramName; }
    const std::string& GetProgramPath() const { return m_ProgramPath; }

private:
    std::string m_ProgramPath;
    std::string m_ProgramName;
};
