#pragma once
// What the engine is asked to run: the folder that holds the application's
// code and assets, and the entry-point arguments.
#include "dorvanex_engine.h"

#include <string>
#include <vector>

struct EngineProject {
    std::string dataFolder;             // relative to the program's folder
    std::vector<std::string> arguments; // UTF-8, program name excluded

    // The engine's handle for this project; the caller destroys it.
    DxEngineProject* create() const;
};
