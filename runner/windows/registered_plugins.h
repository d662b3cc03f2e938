#pragma once
#include "dorvanex_engine.h"

// Registers the native plug-ins that the application calls, in a fixed order.
void registerPlugins(DxEngine* engine);
