#pragma once
// Imports the application's QML modules, which are static plug-ins. Include
// this in exactly one source file of a program that links dx_application.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Dorvanex_AppPlugin)
Q_IMPORT_QML_PLUGIN(Dorvanex_UiPlugin)
Q_IMPORT_QML_PLUGIN(Dorvanex_HomePlugin)
Q_IMPORT_QML_PLUGIN(Dorvanex_SiteFormPlugin)
Q_IMPORT_QML_PLUGIN(Dorvanex_WorkersTabPlugin)
Q_IMPORT_QML_PLUGIN(Dorvanex_ImportPanelPlugin)
Q_IMPORT_QML_PLUGIN(Dorvanex_AttendanceDayPlugin)
Q_IMPORT_QML_PLUGIN(Dorvanex_MoneyItemsPlugin)
Q_IMPORT_QML_PLUGIN(Dorvanex_PayslipsPlugin)
Q_IMPORT_QML_PLUGIN(Dorvanex_BackupSheetPlugin)
Q_IMPORT_QML_PLUGIN(Dorvanex_SyncScreenPlugin)
