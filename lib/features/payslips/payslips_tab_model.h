#pragma once
// The payslips tab's state and rows: the pay period (chosen, or else the
// month of today), the Period summary of the Current site for it, the
// workers taken out of the selection, and the export of payslips.
//
// Lives on the UI thread while the tab is shown. One export at a time
// (busy, from the start of the build until the preview is closed); once the
// tab has gone, an export still finishes but touches nothing of it.
#include "base/pending_answer.h"
#include "features/payslips/payslip_file.h"
#include "ui/app_context.h"
#include "ui/payroll_providers.h"

#include <QAbstractListModel>
#include <QDate>
#include <QQmlEngine>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace dx::payslips {

class PayslipsTabModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasSite READ hasSite NOTIFY changed)
    Q_PROPERTY(bool hasChosenPeriod READ hasChosenPeriod NOTIFY changed)
    // The effective period's first and last day.
    Q_PROPERTY(QDate periodStart READ periodStart NOTIFY changed)
    Q_PROPERTY(QDate periodEnd READ periodEnd NOTIFY changed)
    Q_PROPERTY(QString periodLabel READ periodLabel NOTIFY changed)
    Q_PROPERTY(dx::db::Load::Status status READ status NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(int workerCount READ workerCount NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    // Qt::Checked when all are selected, Qt::Unchecked when none, else Qt::PartiallyChecked.
    Q_PROPERTY(int selectAllState READ selectAllState NOTIFY changed)
    Q_PROPERTY(QString selectAllLabel READ selectAllLabel NOTIFY changed)
    Q_PROPERTY(bool hasMarkedDates READ hasMarkedDates NOTIFY changed)
    // The summary card: total pay, units, advances and net pay, and the line under the tiles.
    Q_PROPERTY(QVariantMap totals READ totals NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    enum Role {
        WorkerIdRole = Qt::UserRole + 1,
        FullNameRole,
        SubtitleRole,
        UnitsTextRole,
        PayTextRole,
        BonusesTextRole,
        AdvancesTextRole,
        NetPayTextRole,
        SelectedRole
    };

    explicit PayslipsTabModel(QObject* parent = nullptr);
    ~PayslipsTabModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool hasSite() const { return key_.has_value(); }
    bool hasChosenPeriod() const { return chosen_.has_value(); }
    QDate periodStart() const;
    QDate periodEnd() const;
    QString periodLabel() const;
    db::LoadStatus status() const;
    QString errorText() const;
    int workerCount() const;
    int selectedCount() const;
    int selectAllState() const;
    QString selectAllLabel() const;
    bool hasMarkedDates() const;
    QVariantMap totals() const;
    bool busy() const { return busy_; }

    // Sets the chosen period and clears the excluded workers.
    Q_INVOKABLE void choosePeriod(QDate start, QDate end);
    // Back to the month of today; clears the excluded workers.
    Q_INVOKABLE void backToThisMonth();
    // All selected: none selected; otherwise all selected.
    Q_INVOKABLE void toggleAll();
    Q_INVOKABLE void toggleWorker(qint64 workerId);
    // Computes the summary again.
    Q_INVOKABLE void retry();
    // The payslips of the selected workers, or of the one worker whatever the selection.
    Q_INVOKABLE void exportSelected();
    Q_INVOKABLE void exportWorker(qint64 workerId);
    // The preview opened on previewRequested has closed.
    Q_INVOKABLE void previewClosed() { previewOpen_.give(true); }

signals:
    void changed();
    // The tab opens the preview on the file and calls previewClosed() when it has gone.
    void previewRequested(dx::payslips::PayslipFile* file);

private:
    const payroll::PeriodSummary* summary() const;
    bool isSelected(qint64 workerId) const { return !excluded_.contains(workerId); }
    void rekey();
    void refresh();
    void selectionChanged();
    QCoro::Task<> exportSet(QSet<qint64> workerIds);

    ui::AppContext* context_;
    std::optional<std::pair<QDate, QDate>> chosen_;
    QSet<qint64> excluded_;
    bool busy_ = false;
    bool closing_ = false;
    std::optional<payroll::PeriodKey> key_;
    std::shared_ptr<payroll::PeriodSummaryProvider> provider_;
    QMetaObject::Connection providerConnection_;
    // The worker ids of the rows shown, in order.
    std::vector<qint64> rowIds_;
    // Open while the preview of an export is shown.
    base::PendingAnswer previewOpen_;
};

} // namespace dx::payslips
