#pragma once
// The managed network classes' internal calls, registered in their fixed order.
void RegisterNetworkBindings();
