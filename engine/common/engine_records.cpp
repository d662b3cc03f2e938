/*
 * Keeps an engine's plug-in registrars and one-shot frame callback, and builds the project that a
 * runner starts it from.
 */
#include "engine_records.h"

#include <utility>

namespace dx::engine {

DxPluginRegistrar* PluginRegistrars::get(const char* name, bool* added) {
    if (added)
        *added = false;
    if (!name || !*name)
        return nullptr;
    for (const auto& registrar : registrars_) {
        if (registrar->name == name)
            return registrar.get();
    }
    // Each registrar has its own heap block, so pointers handed out earlier stay valid when the
    // vector grows.
    registrars_.push_back(std::make_unique<DxPluginRegistrar>(DxPluginRegistrar{name}));
    if (added)
        *added = true;
    return registrars_.back().get();
}

const char* PluginRegistrars::name(size_t index) const {
    return index < registrars_.size() ? registrars_[index]->name.c_str() : nullptr;
}

void NextFrameCallback::set(DxNextFrameCallback callback, void* userData) {
    callback_ = callback;
    userData_ = callback ? userData : nullptr;
}

bool NextFrameCallback::run() {
    // Both fields are emptied into locals first and no member is touched after the call, so a
    // successor set by the callback is not lost.
    auto callback = std::exchange(callback_, nullptr);
    void* userData = std::exchange(userData_, nullptr);
    if (!callback)
        return false;
    callback(userData);
    return true;
}

const char* argumentAt(const std::vector<std::string>& arguments, size_t index) {
    return index < arguments.size() ? arguments[index].c_str() : nullptr;
}

} // namespace dx::engine

extern "C" {

DxEngineProject* dx_engine_project_create(const char* data_folder, int argument_count, const char* const* arguments) {
    if (!data_folder)
        return nullptr;
    auto* project = new DxEngineProject{data_folder, {}};
    // A null array gives no arguments whatever the count says, and a zero or negative count gives
    // none either.
    for (int i = 0; arguments && i < argument_count; ++i)
        project->arguments.emplace_back(arguments[i] ? arguments[i] : "");
    return project;
}

void dx_engine_project_destroy(DxEngineProject* project) { delete project; }

} // extern "C"
