#pragma once
// The base of every particle-system module: the core tests enabled before each optional call
// (never for the initial module, which always runs).
class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool onByDefault) : m_Enabled(onByDefault) {}
    virtual ~ParticleSystemModule() {}

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

protected:
    bool m_Enabled;
};
