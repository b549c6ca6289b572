/*
 * Keeps a pointer to the process arguments and answers switch queries by scanning them afresh at
 * each call. SetupArguments has to run first: until then the count is zero and lookups find
 * nothing. The batch flag it sets, which SetIsBatchmode can override, decides whether
 * BatchModeFailure returns or ends the process. The mutex-guarded argument list shares no state
 * with these.
 */
#include "Runtime/Foundation/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "Runtime/Foundation/LogAssert.h"
#include "Runtime/Foundation/StringUtilities.h"

static int gArgc = 0;
static const char** gArgv = nullptr;
static bool gIsBatchmode = false;
static bool gIsAutomated = false;

static std::mutex gArgumentListMutex;
static std::vector<std::string>& ArgumentList()
{
    static std::vector<std::string> list;
    return list;
}

static bool IsSwitchFor(const char* argument, const std::string& name)
{
    return argument != nullptr && argument[0] == '-' && StrICmp(argument + 1, name.c_str()) == 0;
}

void SetupArguments(int argc, const char** argv)
{
    // A null argv forces the count to zero, so the loops below never index it. Both globals must
    // be set before the HasArgument calls, which read them.
    gArgc = argv ? argc : 0;
    gArgv = argv;
    gIsBatchmode = HasArgument("batchmode");
    gIsAutomated = HasArgument("automated");
}

bool HasArgument(const std::string& name)
{
    for (int i = 0; i < gArgc; ++i)
        if (IsSwitchFor(gArgv[i], name))
            return true;
    return false;
}

std::vector<std::string> GetValuesForArgument(const std::string& name)
{
    std::vector<std::string> values;
    for (int i = 0; i < gArgc; ++i)
    {
        if (!IsSwitchFor(gArgv[i], name))
            continue;
        // For "-size 5 -3" the values of "size" are just "5": a negative number also begins with
        // "-" and ends the run.
        for (int j = i + 1; j < gArgc && gArgv[j] != nullptr && gArgv[j][0] != '-'; ++j)
            values.emplace_back(gArgv[j]);
        // A repeat of the switch is ignored, even when the first one had no values.
        break;
    }
    return values;
}

std::string GetFirstValueForArgument(const std::string& name)
{
    std::vector<std::string> values = GetValuesForArgument(name);
    return values.empty() ? std::string() : values[0];
}

std::vector<std::string> GetAllArguments()
{
    std::vector<std::string> arguments;
    // A null entry becomes "" so that argument i stays at index i - 1.
    for (int i = 1; i < gArgc; ++i)
        arguments.emplace_back(gArgv[i] ? gArgv[i] : "");
    return arguments;
}

void PrintArguments()
{
    for (int i = 0; i < gArgc; ++i)
        ConsolePrintf("%s\n", gArgv[i] ? gArgv[i] : "");
}

bool IsBatchmode() { return gIsBatchmode; }
void SetIsBatchmode(bool batchmode) { gIsBatchmode = batchmode; }
bool IsInteractiveRun() { return !gIsBatchmode && !gIsAutomated; }

void BatchModeFailure(const std::string& text)
{
    if (text.empty())
        return;
    LogMessage(text.c_str(), 0, "", 0, LogMode::Error, 0, 0);
    if (!gIsBatchmode)
        return;
    RestoreConsole();
    const std::string block = "\nAborting batchmode due to failure:\n" + text + "\n\n";
    ConsolePrintf("%s", block.c_str());
    // The console may still be the log file; the caller of the batch run reads standard output,
    // and standard error where it keeps the two apart.
    if (OpenConsoleLogFile() != stdout)
    {
        fputs(block.c_str(), stdout);
        fflush(stdout);
    }
    PrintToOriginalStandardError(block);
    exit(1);
}

void SetArgumentList(const std::vector<std::string>& arguments)
{
    std::lock_guard<std::mutex> lock(gArgumentListMutex);
    ArgumentList() = arguments;
}

std::vector<std::string> GetArgumentList()
{
    // The returned copy is made before the lock is released, so callers can read it while another
    // thread replaces the list.
    std::lock_guard<std::mutex> lock(gArgumentListMutex);
    return ArgumentList();
}
