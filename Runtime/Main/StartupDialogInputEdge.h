#pragma once
// The start-up dialog over the input manager: its rows are the manager's axes, converted to the
// dialog's records and back.
#include <vector>

#include "Runtime/Input/InputAxis.h"
#include "Runtime/Main/StartupDialogs.h"

std::vector<DialogInputAxis> ToDialogInputAxes(const std::vector<InputAxis>& axes);
// The bindings of the records go back to the axes of the same position and name (a record whose
// axis is gone or renamed is skipped).
void ApplyDialogInputAxes(const std::vector<DialogInputAxis>& records, std::vector<InputAxis>& axes);

// Makes the input manager's axes the dialog's input rows (start-up loads the stored bindings into
// them).
void InstallStartupDialogInputEdge();
