#include "registered_plugins.h"

#include <initializer_list>

void registerPlugins(DxEngine* engine) {
    for (const char* plugin :
         {DX_PLUGIN_SECURE_STORAGE, DX_PLUGIN_TIME_ZONE, DX_PLUGIN_PRINTING, DX_PLUGIN_URL_LAUNCHER, DX_PLUGIN_SHARING})
        dx_engine_get_plugin_registrar(engine, plugin);
}
