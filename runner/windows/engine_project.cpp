#include "engine_project.h"

DxEngineProject* EngineProject::create() const {
    std::vector<const char*> texts;
    texts.reserve(arguments.size());
    for (const std::string& argument : arguments)
        texts.push_back(argument.c_str());
    return dx_engine_project_create(dataFolder.c_str(), static_cast<int>(texts.size()), texts.data());
}
