#pragma once
// The engine's class start-up with game objects and messages, run once per program; the behaviour
// benchmarks register their own classes with it.
void StartGameObjectClasses();
