#pragma once
// The 2D physics module's entry: adds the module's class registration to the static module table.
void RegisterModule_Physics2D();
