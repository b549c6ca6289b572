#pragma once
// The navigation module's entry: its classes, and through the NavMeshSettings class the manager
// and the player loop's navigation step.
void RegisterModule_Navigation();
