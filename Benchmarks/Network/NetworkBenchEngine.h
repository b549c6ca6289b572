#pragma once
// The engine's object model and one network manager running as a server, made once per benchmark
// program and shared by the benchmarks that need a manager.
class NetworkManager;

NetworkManager& BenchServerManager();
