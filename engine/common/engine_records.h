#pragma once
// What every implementation of the embedding interface keeps the same way:
// the project, the plug-in registrars and the one-time next-frame callback.
// Plain C++ without the toolkit, so that an engine built with another
// compiler (the Windows test engine) shares it. UI thread only.
#include "dorvanex_engine.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct DxEngineProject {
    std::string dataFolder;
    std::vector<std::string> arguments;
};

struct DxPluginRegistrar {
    std::string name;
};

namespace dx::engine {

// The registrars of one engine, in the order of their first registration.
class PluginRegistrars {
public:
    // The registrar for the name, made when first asked for (*added then
    // becomes true); NULL for a NULL or empty name.
    DxPluginRegistrar* get(const char* name, bool* added = nullptr);
    size_t count() const { return registrars_.size(); }
    // NULL when index is out of range.
    const char* name(size_t index) const;

private:
    std::vector<std::unique_ptr<DxPluginRegistrar>> registrars_;
};

// A callback that runs once; setting another replaces one that has not run.
class NextFrameCallback {
public:
    void set(DxNextFrameCallback callback, void* userData);
    // Runs the callback, if one is set, after clearing it: the callback may
    // set the next one or end the engine. Answers whether one ran.
    bool run();

private:
    DxNextFrameCallback callback_ = nullptr;
    void* userData_ = nullptr;
};

// NULL when index is out of range.
const char* argumentAt(const std::vector<std::string>& arguments, size_t index);

} // namespace dx::engine
