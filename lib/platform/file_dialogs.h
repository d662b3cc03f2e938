#pragma once
// The system's file dialogs and share service, as the screens need them.
// The real ones are Qt's (native on Windows); tests put fakes in their place.
// UI thread only.
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace dx::platform {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The open dialog. For "xlsx" only such files are offered, for any other
    // extension all files. None when the user cancels.
    virtual QCoro::Task<std::optional<QString>> chooseOpenFile(QString extension) = 0;
    // The save dialog with a suggested name, its extension the only type
    // offered. The chosen path, or none when the user cancels.
    virtual QCoro::Task<std::optional<QString>> chooseSaveFile(QString suggestedName, QString extension) = 0;
};

class ShareService {
public:
    virtual ~ShareService() = default;
    // Hands one file to the system's share service; false when the system has none.
    virtual QCoro::Task<bool> shareFile(QString path, QString mimeType, QString text) = 0;
};

// Qt's dialogs, opened as windows of their own and awaited.
class QtFileDialogs : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> chooseOpenFile(QString extension) override;
    QCoro::Task<std::optional<QString>> chooseSaveFile(QString suggestedName, QString extension) override;
};

// This platform has no share service of its own.
class UnavailableShareService : public ShareService {
public:
    QCoro::Task<bool> shareFile(QString, QString, QString) override { co_return false; }
};

} // namespace dx::platform
