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
    // Every module's stored form begins so.
    template<class TransferFunction>
    void TransferEnabled(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "enabled");
        transfer.Align();
    }

    bool m_Enabled;
};
