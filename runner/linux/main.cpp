// The desktop runner for Linux: starts the UI engine on the application code
// and runs the event loop until the window closes.
#include "app/app_start.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Dorvanex_AppPlugin)
Q_IMPORT_QML_PLUGIN(Dorvanex_UiPlugin)

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dorvanex"));
    QApplication::setOrganizationName(QStringLiteral("Dorvanex"));
    QQmlApplicationEngine engine;
    auto context = dx::app::startApplication(engine);
    if (engine.rootObjects().isEmpty())
        return 1;
    const int code = QApplication::exec();
    return code == 0 ? 0 : 1;
}
