#pragma once
// A virtual input axis: keys, mouse buttons, mouse movement or a joystick axis turned into one
// smoothed value under the name scripts ask for ("Horizontal", "Fire1", ...). The input manager
// holds them, updates them once a frame and answers the queries by name.
#include <cstdint>
#include <string>

class InputManager;

enum InputAxisType
{
    kAxisKeyOrMouseButton = 0,
    kAxisMouseMovement = 1,
    kAxisJoystick = 2,
};

class InputAxis
{
public:
    InputAxis() = default;
    explicit InputAxis(const std::string& name) : m_Name(name) {}

    // Set-ups of the default table; fields not named keep their constructor values.
    void MakeKeyAxis(int32_t positive, int32_t negative, int32_t altPositive, int32_t altNegative);
    void MakeButtonAxis(int32_t positive, int32_t altPositive);
    void MakeMouseAxis(int32_t axis);
    void MakeJoystickAxis(int32_t axis);

    // One frame's step: dt is the frame's delta time; the input state comes from the manager.
    void Update(const InputManager& input, float dt);

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    float GetValue() const { return m_Value; }
    // The raw value for key axes; mouse and joystick axes answer their (scaled) value.
    float GetValueRaw() const { return m_Type == kAxisKeyOrMouseButton ? m_RawValue : m_Value; }
    void ResetValue()
    {
        m_Value = 0.0f;
        m_RawValue = 0.0f;
    }
    // The display name of one direction (the key-configuration dialog's).
    std::string GetDescriptiveName(bool negative) const;

    int32_t GetPositiveButton() const { return m_PositiveButton; }
    int32_t GetNegativeButton() const { return m_NegativeButton; }
    int32_t GetAltPositiveButton() const { return m_AltPositiveButton; }
    int32_t GetAltNegativeButton() const { return m_AltNegativeButton; }
    void SetPositiveButton(int32_t code) { m_PositiveButton = code; }
    void SetNegativeButton(int32_t code) { m_NegativeButton = code; }
    void SetAltPositiveButton(int32_t code) { m_AltPositiveButton = code; }
    void SetAltNegativeButton(int32_t code) { m_AltNegativeButton = code; }

    int32_t GetType() const { return m_Type; }
    void SetType(int32_t type) { m_Type = type; }
    int32_t GetAxis() const { return m_Axis; }
    void SetAxis(int32_t axis) { m_Axis = axis; }
    int32_t GetJoystickNumber() const { return m_JoyNum; }
    void SetJoystickNumber(int32_t joystick) { m_JoyNum = joystick; }
    float GetGravity() const { return m_Gravity; }
    void SetGravity(float gravity) { m_Gravity = gravity; }
    float GetDeadZone() const { return m_Dead; }
    void SetDeadZone(float dead) { m_Dead = dead; }
    float GetSensitivity() const { return m_Sensitivity; }
    void SetSensitivity(float sensitivity) { m_Sensitivity = sensitivity; }
    bool GetSnap() const { return m_Snap; }
    void SetSnap(bool snap) { m_Snap = snap; }
    bool GetInvert() const { return m_Invert; }
    void SetInvert(bool invert) { m_Invert = invert; }
    const std::string& GetDescriptivePositiveName() const { return m_DescriptiveName; }
    const std::string& GetDescriptiveNegativeName() const { return m_DescriptiveNegativeName; }
    void SetDescriptiveNames(const std::string& positive, const std::string& negative)
    {
        m_DescriptiveName = positive;
        m_DescriptiveNegativeName = negative;
    }

    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    std::string m_Name;
    std::string m_DescriptiveName;
    std::string m_DescriptiveNegativeName;
    int32_t m_PositiveButton = 0;
    int32_t m_NegativeButton = 0;
    int32_t m_AltPositiveButton = 0;
    int32_t m_AltNegativeButton = 0;
    int32_t m_JoyNum = 0;
    int32_t m_Type = kAxisKeyOrMouseButton;
    float m_Value = 0.0f;
    float m_RawValue = 0.0f;
    int32_t m_Axis = 0;
    float m_Gravity = 0.0f;
    float m_Dead = 0.001f;
    float m_Sensitivity = 0.1f;
    bool m_Snap = false;
    bool m_Invert = false;
};
