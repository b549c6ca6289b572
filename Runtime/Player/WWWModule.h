#pragma once
// Downloads in the running player: the script calls of KavraEngine.WWW and KavraLogWriter.
void RegisterModule_WWW();
