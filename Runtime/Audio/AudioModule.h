#pragma once
// The audio module's entry: adds the module's class registration to the static module table and
// publishes its service object (AudioModuleInterface) with SetAudioInterface.
void RegisterModule_Audio();
