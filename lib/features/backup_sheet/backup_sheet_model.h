#pragma once
// The backup sheet's state and actions: saving, sharing and restoring
// copies, going back to a kept copy, and compacting the file.
//
// Lives on the UI thread while its sheet is shown. One action at a time
// (busy); every action gets a fresh work folder that is deleted afterwards,
// whatever happened. Once the sheet has gone, an action still finishes but
// touches nothing of it.
#include "ui/app_context.h"
#include "ui/screen_action.h"

#include <QObject>
#include <QQmlEngine>

#include <qcoro/qcorotask.h>

#include <functional>

namespace dx::backup_sheet {

class BackupSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(QString preRestoreCopy READ preRestoreCopy NOTIFY stateChanged)
    Q_PROPERTY(QString prePairingCopy READ prePairingCopy NOTIFY stateChanged)
public:
    explicit BackupSheetModel(QObject* parent = nullptr);
    // An open question is answered "no", so its action ends (and its folder goes).
    ~BackupSheetModel() override = default;

    bool busy() const { return action_.busy(); }
    // The last action's failure, or else the last text set for the sheet.
    QString message() const { return action_.errorText().isEmpty() ? message_ : action_.errorText(); }
    QString preRestoreCopy() const { return preRestoreCopy_; }
    QString prePairingCopy() const { return prePairingCopy_; }

    Q_INVOKABLE void saveCopy();
    Q_INVOKABLE void shareCopy();
    Q_INVOKABLE void restoreFromFile();
    Q_INVOKABLE void undoLastRestore();
    Q_INVOKABLE void usePrePairingCopy();
    Q_INVOKABLE void compact();
    // The answer to the last confirmationRequested.
    Q_INVOKABLE void answerConfirmation(bool confirmed) { action_.answer(confirmed); }

    // The kept copies' check, run once when the sheet is first shown.
    QCoro::Task<> checkKeptCopies();

signals:
    void stateChanged();
    // The sheet closes with this text, which the shell then shows.
    void finished(const QString& text);
    // The sheet asks and answers through answerConfirmation.
    void confirmationRequested(const QString& title, const QString& text, const QString& confirmLabel,
                               bool destructive);

private:
    using Action = std::function<QCoro::Task<>(ui::ScreenAction& action, QString workFolder)>;
    // Busy, a work folder, the action, its failure as the message, the folder deleted.
    QCoro::Task<> runAction(Action action);
    QCoro::Task<bool> confirm(ui::ScreenAction& action, QString title, QString text, QString confirmLabel,
                              bool destructive);
    QCoro::Task<> restore(ui::ScreenAction& action, QString workFolder, std::optional<QString> given);
    void setMessage(const QString& text);

    ui::AppContext* context_;
    QString message_;
    QString preRestoreCopy_;
    QString prePairingCopy_;
    ui::ScreenAction action_{this, [this] { emit stateChanged(); }};
};

} // namespace dx::backup_sheet
