#pragma once
// The process arguments, kept once at start-up, and the switches the player asks about.
// A switch is "-" followed by its name, compared ignoring ASCII case; its values are the
// arguments after it up to the next one that begins with "-".
#include <string>
#include <vector>

// Stores the arguments (not copied: the vector must live for the whole run) and evaluates
// "batchmode" and "automated".
void SetupArguments(int argc, const char** argv);
inline void SetupArguments(int argc, char** argv) { SetupArguments(argc, (const char**)argv); }

bool HasArgument(const std::string& name);
// Values of the first occurrence of the switch; empty when absent or without values.
std::vector<std::string> GetValuesForArgument(const std::string& name);
std::string GetFirstValueForArgument(const std::string& name);
// Every argument except the program path.
std::vector<std::string> GetAllArguments();
void PrintArguments();

bool IsBatchmode();
void SetIsBatchmode(bool batchmode);
// Neither batch mode nor driven by a test harness.
bool IsInteractiveRun();
// Logs the text; in batch mode also prints it on the original standard output and error and exits
// with 1.
void BatchModeFailure(const std::string& text);

// A list of argument texts kept apart from the process arguments.
void SetArgumentList(const std::vector<std::string>& arguments);
std::vector<std::string> GetArgumentList();
