#pragma once
// The import panel's state and actions: choosing and reading a workbook,
// saving the template, and adding the valid rows to the shown site.
//
// Lives on the UI thread as long as the panel. Its actions run one at a time
// (busy) and hold the sync controller while they run and while a read result
// waits to be saved, so no automatic sync starts meanwhile. The workbook is
// read and the template built on the thread pool. Once the panel has gone an
// action still finishes but touches nothing of it.
#include "domain/worker_import/worker_import.h"
#include "ui/app_context.h"
#include "ui/screen_action.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace dx::import_panel {

class ImportPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The site the rows go to; changing it keeps the result.
    Q_PROPERTY(QVariant siteId READ siteId WRITE setSiteId NOTIFY siteChanged)
    Q_PROPERTY(QString siteName MEMBER siteName_ NOTIFY siteChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    // The chosen file's name; empty before a file is chosen.
    Q_PROPERTY(QString fileName READ fileName NOTIFY stateChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY stateChanged)
    Q_PROPERTY(int validCount READ validCount NOTIFY stateChanged)
    Q_PROPERTY(QStringList problems READ problems NOTIFY stateChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
    Q_PROPERTY(int page READ page NOTIFY stateChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY stateChanged)
    // The valid rows of the page, as the preview shows them: name, role, rate (money text), phone ("—" for none).
    Q_PROPERTY(QVariantList previewRows READ previewRows NOTIFY stateChanged)
public:
    explicit ImportPanelModel(QObject* parent = nullptr);
    // Releases the hold and answers an open question "no", so its action ends.
    ~ImportPanelModel() override;

    QVariant siteId() const { return siteId_ ? QVariant(*siteId_) : QVariant(); }
    void setSiteId(const QVariant& id);
    bool busy() const { return action_.busy(); }
    QString errorText() const { return action_.errorText(); }
    QString fileName() const { return fileName_; }
    bool hasResult() const { return result_.has_value(); }
    int validCount() const { return result_ ? int(result_->validRows.size()) : 0; }
    QStringList problems() const { return result_ ? result_->problems : QStringList(); }
    bool canSave() const { return result_ && result_->canSave(); }
    int page() const { return page_; }
    int pageCount() const {
        return (validCount() + worker_import::kPreviewPageRows - 1) / worker_import::kPreviewPageRows;
    }
    QVariantList previewRows() const;

    Q_INVOKABLE void chooseFile();
    Q_INVOKABLE void saveTemplate();
    Q_INVOKABLE void addRows();
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void previousPage();
    // The answer to the last confirmationRequested.
    Q_INVOKABLE void answerConfirmation(bool confirmed) { action_.answer(confirmed); }

signals:
    void siteChanged();
    void stateChanged();
    // The panel asks (a plain, not destructive, question) and answers through answerConfirmation.
    void confirmationRequested(const QString& title, const QString& text, const QString& confirmLabel);

private:
    // Holds the sync controller while an action runs or a result waits to be saved.
    void actionChanged();
    QCoro::Task<> readChosenFile(ui::ScreenAction& act);
    QCoro::Task<> buildAndSaveTemplate(ui::ScreenAction& act);
    QCoro::Task<> addValidRows(ui::ScreenAction& act);

    ui::AppContext* context_;
    // Read once when the panel starts; used only for its holds.
    QPointer<sync::SyncController> sync_;
    std::optional<qint64> siteId_;
    QString siteName_;
    std::shared_ptr<ui::AppContext::SiteWorkers> workers_;
    std::optional<worker_import::ImportResult> result_;
    int page_ = 0;
    QString fileName_;
    // One action at a time, holding the sync controller; its failure becomes the error text.
    ui::ScreenAction action_{this, [this] { actionChanged(); }};
};

} // namespace dx::import_panel
