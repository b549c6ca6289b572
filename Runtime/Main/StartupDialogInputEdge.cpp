/*
 * Hands the input manager's axes to the startup dialog as plain records and writes edited key and
 * joystick bindings back. The records carry no reference to their axis, so the way back relies on
 * list position plus name.
 */
#include "Runtime/Main/StartupDialogInputEdge.h"

#include "Runtime/Input/InputManager.h"

std::vector<DialogInputAxis> ToDialogInputAxes(const std::vector<InputAxis>& axes)
{
    std::vector<DialogInputAxis> records;
    records.reserve(axes.size());
    for (const InputAxis& axis : axes)
    {
        DialogInputAxis record;
        record.name = axis.GetName();
        record.descriptiveName = axis.GetDescriptivePositiveName();
        record.descriptiveNegativeName = axis.GetDescriptiveNegativeName();
        record.type = axis.GetType();
        record.positiveKey = axis.GetPositiveButton();
        record.negativeKey = axis.GetNegativeButton();
        record.altPositiveKey = axis.GetAltPositiveButton();
        record.altNegativeKey = axis.GetAltNegativeButton();
        record.joystickNumber = axis.GetJoystickNumber();
        record.axisIndex = axis.GetAxis();
        records.push_back(record);
    }
    return records;
}

// Pairs by index, so axes sharing a name stay distinct; with 3 records and 2 axes, the third
// record is ignored. Descriptive names and type are never written back.
void ApplyDialogInputAxes(const std::vector<DialogInputAxis>& records, std::vector<InputAxis>& axes)
{
    for (size_t i = 0; i < records.size() && i < axes.size(); ++i)
    {
        const DialogInputAxis& record = records[i];
        InputAxis& axis = axes[i];
        // A different name at this index means the lists no longer line up here; skipping keeps
        // one axis's bindings off another.
        if (axis.GetName() != record.name)
            continue;
        axis.SetPositiveButton(record.positiveKey);
        axis.SetNegativeButton(record.negativeKey);
        axis.SetAltPositiveButton(record.altPositiveKey);
        axis.SetAltNegativeButton(record.altNegativeKey);
        axis.SetJoystickNumber(record.joystickNumber);
        axis.SetAxis(record.axisIndex);
    }
}

namespace
{
std::vector<DialogInputAxis> ReadManagerAxes()
{
    // Looked up on every call, so installing the callbacks doesn't need an existing manager;
    // without one the list is empty.
    InputManager* input = GetInputManagerPtr();
    return input != nullptr ? ToDialogInputAxes(input->GetAxes()) : std::vector<DialogInputAxis>();
}

void WriteManagerAxes(const std::vector<DialogInputAxis>& records)
{
    if (InputManager* input = GetInputManagerPtr())
        ApplyDialogInputAxes(records, input->GetAxes());
}
}

void InstallStartupDialogInputEdge()
{
    StartupDialogAxesAccess access;
    access.read = &ReadManagerAxes;
    access.write = &WriteManagerAxes;
    SetStartupDialogAxesAccess(access);
}
