#pragma once
// Choosing a file to read and saving bytes to a file of the user's choice,
// through the context's file dialogs. UI thread only.
#include "platform/file_dialogs.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace dx::ui {

// The chosen file, or none when the user cancels. A file whose extension (the
// part after the last ".", in lower case) is not `extension` fails with
// "Hãy chọn tệp có đuôi ." + extension + ".".
QCoro::Task<std::optional<QString>> chooseFile(platform::FileDialogs& dialogs, QString extension);

// Shows the save dialog with fileName suggested; writes the bytes to the
// chosen place and answers true, or answers false when the user cancels.
QCoro::Task<bool> saveFile(platform::FileDialogs& dialogs, QByteArray bytes, QString fileName);

} // namespace dx::ui
