#pragma once
// The script calls of KavraEngine.NavMesh, OffMeshLinkData, OffMeshLink, NavMeshPath, NavMeshAgent
// and NavMeshObstacle.
void RegisterNavigationBindings();
