#pragma once
// The network module's entry: registers the network manager's class.
void RegisterModule_Network();
