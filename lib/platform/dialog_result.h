#pragma once
// Waiting for a system dialog opened as a window of its own. UI thread only.
#include <QDialog>

#include <qcoro/qcorotask.h>

namespace dx::platform {

// Opens the dialog (window-modal to the application) and gives its result
// when it has finished; a dialog that goes without finishing counts as
// rejected. The answer is taken from the dialog's own signals through a
// future, so it arrives however the dialog closes.
QCoro::Task<int> runDialog(QDialog* dialog);

} // namespace dx::platform
