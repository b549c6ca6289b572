/*
 * Turns key, mouse or joystick state read from the input manager into one axis value per Update.
 * The Make methods fill in the settings for one kind of axis; Update picks its branch by type and
 * leaves a smoothed or scaled value beside a raw one. Key axes carry their value from one step to
 * the next, while mouse and joystick axes compute it afresh from the current reading.
 */
#include "Runtime/Input/InputAxis.h"

#include "Runtime/Input/InputManager.h"

void InputAxis::MakeKeyAxis(int32_t positive, int32_t negative, int32_t altPositive, int32_t altNegative)
{
    m_PositiveButton = positive;
    m_NegativeButton = negative;
    m_AltPositiveButton = altPositive;
    m_AltNegativeButton = altNegative;
    m_Type = kAxisKeyOrMouseButton;
    m_Gravity = 3.0f;
    m_Sensitivity = 3.0f;
    m_Snap = true;
}

void InputAxis::MakeButtonAxis(int32_t positive, int32_t altPositive)
{
    m_PositiveButton = positive;
    m_AltPositiveButton = altPositive;
    m_NegativeButton = 0;
    m_AltNegativeButton = 0;
    m_Type = kAxisKeyOrMouseButton;
    // At 1000 per second, a step of 1 ms or more takes the value all the way to 1 or back to 0, so
    // the axis acts as a switch.
    m_Gravity = 1000.0f;
    m_Sensitivity = 1000.0f;
    m_Snap = false;
}

void InputAxis::MakeMouseAxis(int32_t axis)
{
    m_Type = kAxisMouseMovement;
    m_Axis = axis;
    m_Dead = 0.0f;
    m_Sensitivity = 0.1f;
}

void InputAxis::MakeJoystickAxis(int32_t axis)
{
    m_Type = kAxisJoystick;
    m_Axis = axis;
    m_Sensitivity = 1.0f;
    m_Dead = 0.19f;
    m_Gravity = 0.0f;
    m_Snap = false;
    m_Invert = false;
}

// A negative name of its own is returned unchanged; otherwise the display name, then the axis
// name, gets a suffix. Horizontal with keys both ways reads "Horizontal (+)" and "Horizontal (-)",
// while Fire1 without negative buttons reads "Fire1".
std::string InputAxis::GetDescriptiveName(bool negative) const
{
    const bool hasNegativeButton = m_NegativeButton != 0 || m_AltNegativeButton != 0;
    if (negative)
    {
        if (!m_DescriptiveNegativeName.empty())
            return m_DescriptiveNegativeName;
        if (!m_DescriptiveName.empty())
            return m_DescriptiveName + " (-)";
        return m_Name + " (-)";
    }
    if (!m_DescriptiveName.empty())
    {
        if (hasNegativeButton && m_DescriptiveNegativeName.empty())
            return m_DescriptiveName + " (+)";
        return m_DescriptiveName;
    }
    return hasNegativeButton ? m_Name + " (+)" : m_Name;
}

void InputAxis::Update(const InputManager& input, float dt)
{
    // The step works on the value as if not inverted.
    if (m_Invert)
        m_Value = -m_Value;

    switch (m_Type)
    {
    case kAxisKeyOrMouseButton:
    {
        const bool positive = input.GetKey(m_PositiveButton) || input.GetKey(m_AltPositiveButton);
        const bool negative = input.GetKey(m_NegativeButton) || input.GetKey(m_AltNegativeButton);
        m_RawValue = 0.0f;
        // Opposite keys held together freeze the smoothed value where it is, without gravity, and
        // read 0 raw.
        if (positive && negative)
            break;
        if (positive)
        {
            // With snap, the step that reverses direction only jumps to 0; movement the new way
            // starts on the next step.
            if (m_Snap && m_Value < 0.0f)
                m_Value = 0.0f;
            else
            {
                // Sensitivity 3 with dt 0.02 adds 0.06. A value still negative after that also
                // gets gravity, so reversing without snap is quicker than starting from rest.
                m_Value += m_Sensitivity * dt;
                if (m_Value < 0.0f)
                    m_Value += m_Gravity * dt;
            }
            if (m_Value > 1.0f)
                m_Value = 1.0f;
            m_RawValue = 1.0f;
        }
        else if (negative)
        {
            if (m_Snap && m_Value > 0.0f)
                m_Value = 0.0f;
            else
            {
                m_Value -= m_Sensitivity * dt;
                if (m_Value > 0.0f)
                    m_Value -= m_Gravity * dt;
            }
            if (m_Value < -1.0f)
                m_Value = -1.0f;
            m_RawValue = -1.0f;
        }
        else if (m_Gravity != 0.0f)
        {
            // Back toward 0 without crossing it.
            if (m_Value > 0.0f)
            {
                m_Value -= m_Gravity * dt;
                if (m_Value < 0.0f)
                    m_Value = 0.0f;
            }
            else if (m_Value < 0.0f)
            {
                m_Value += m_Gravity * dt;
                if (m_Value > 0.0f)
                    m_Value = 0.0f;
            }
        }
        break;
    }
    case kAxisMouseMovement:
    {
        const Vector3f& delta = input.GetMouseDelta();
        const float d = m_Axis == 0 ? delta.x : (m_Axis == 1 ? delta.y : delta.z);
        m_RawValue = d;
        m_Value = d * m_Sensitivity;
        break;
    }
    case kAxisJoystick:
    {
        // Out-of-range joystick numbers and axes (from the game's data) read 0.
        const float reading = input.GetJoystickAxis(m_JoyNum, m_Axis);
        m_RawValue = reading;
        float v = reading * m_Sensitivity;
        if (v > 1.0f)
            v = 1.0f;
        else if (v < -1.0f)
            v = -1.0f;
        else if (v > -m_Dead && v < m_Dead)
            v = 0.0f;
        // What lies beyond the dead zone is stretched to the full range: with a dead zone of 0.19,
        // 0.595 gives 0.405 / 0.81 = 0.5. This test also keeps the divisor from being zero.
        if (m_Dead >= 1.0f)
            v = 0.0f; // a dead zone covering the whole range: always at rest
        else if (v > 0.0f)
            v = (v - m_Dead) / (1.0f - m_Dead);
        else if (v < 0.0f)
            v = -((-v - m_Dead) / (1.0f - m_Dead));
        m_Value = v;
        break;
    }
    default:
        break;
    }

    // The flip undone at the top is applied again, so the value carried between steps keeps its
    // inverted sign for callers.
    if (m_Invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}
