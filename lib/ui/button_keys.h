#pragma once
// Enter presses the focused button. Qt Quick's buttons answer Space only;
// on a desktop the Return and Enter keys are expected to press a focused
// button too. Lives on the UI thread, installed once on the application.
#include <QObject>

namespace dx::ui {

// Turns Return and Enter (without Ctrl, Alt, Shift or Meta) aimed at a
// window's focused button into Space, so every button of every screen and
// popup presses on Enter the way it does on Space. Other items keep Enter.
class ButtonKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Installs the filter on the running application once; later calls do nothing.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace dx::ui
