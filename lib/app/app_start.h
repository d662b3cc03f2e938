#pragma once
// The application's entry, run once by the UI engine.
#include "ui/app_context.h"

#include <QQmlApplicationEngine>

namespace dx::app {

// Builds the provider container from the preferences store: the initial
// site id is read from "projectId" (any failure gives none).
std::unique_ptr<ui::AppContext> buildContext(std::shared_ptr<platform::PreferencesStore> preferences,
                                             std::optional<QString> databasePath = {});

// The locale, fonts, control style and keys that every screen shares.
void prepareToolkit();

// Sends the program's messages to dorvanex.log in the data folder (the
// folder of the database file) besides Qt's own output; see
// platform/log_file.h. Returns the log file's path, empty when none.
QString startLogFile(const QString& dataFolder);

// Starts the log file, registers the font licence, opens the preferences, builds the context and
// mounts the root screen in the engine. Command-line arguments are not read.
std::unique_ptr<ui::AppContext> startApplication(QQmlApplicationEngine& engine);

} // namespace dx::app
