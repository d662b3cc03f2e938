#pragma once
// The payslip preview's state and actions: the page shown and its picture,
// and saving, printing and sharing the document.
//
// Lives on the UI thread while the preview is shown. One action at a time
// (busy); page changes are allowed meanwhile. A picture whose page has since
// changed is dropped. Once the preview has gone, an action still finishes
// but touches nothing of it.
#include "features/payslips/payslip_file.h"
#include "ui/app_context.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <qcoro/qcorotask.h>

namespace dx::payslips {

class PayslipPreviewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(dx::payslips::PayslipFile* file READ file WRITE setFile NOTIFY fileChanged)
    Q_PROPERTY(int pageIndex READ pageIndex NOTIFY pageIndexChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY fileChanged)
    Q_PROPERTY(RenderState renderState READ renderState NOTIFY pictureChanged)
    Q_PROPERTY(QImage pageImage READ pageImage NOTIFY pictureChanged)
    // The resolution the picture shown was made at (0 without one).
    Q_PROPERTY(double pageDpi READ pageDpi NOTIFY pictureChanged)
    // The size in points of the page shown (0 by 0 without a file).
    Q_PROPERTY(QSizeF pageSize READ pageSize NOTIFY pageIndexChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    enum class RenderState { Rendering, Ready, Failed };
    Q_ENUM(RenderState)

    // Pages are pictured at this resolution (1.875 times their size in points).
    static constexpr double kPreviewDpi = 135;
    // A page is pictured at most this finely, however far it is zoomed.
    static constexpr double kMaxPreviewDpi = 300;

    explicit PayslipPreviewModel(QObject* parent = nullptr);

    PayslipFile* file() const { return file_; }
    // A new file starts at its first page.
    void setFile(PayslipFile* file);
    int pageIndex() const { return pageIndex_; }
    int pageCount() const { return file_ ? file_->pageCount() : 0; }
    RenderState renderState() const { return renderState_; }
    QImage pageImage() const { return pageImage_; }
    double pageDpi() const { return pageImage_.isNull() ? 0 : pageImageDpi_; }
    QSizeF pageSize() const;
    bool busy() const { return busy_; }

    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    // Pictures the page shown again (after a failure).
    Q_INVOKABLE void retryRender();
    // The page is shown at dpi dots per inch of the screen: a picture that
    // fine (from kPreviewDpi to kMaxPreviewDpi) is made in the background
    // while the current one stays shown, when the current one is coarser,
    // or much finer than needed.
    Q_INVOKABLE void requestResolution(double dpi);
    Q_INVOKABLE void save();
    Q_INVOKABLE void print();
    Q_INVOKABLE void share();

signals:
    void fileChanged();
    void pageIndexChanged();
    // The picture of the page shown, or its state, changed.
    void pictureChanged();
    void busyChanged();

private:
    using Step = QCoro::Task<> (PayslipPreviewModel::*)(payroll::PayslipDocument);
    void showPage(int index);
    // With keepPicture the picture shown stays until the new one is made.
    QCoro::Task<> render(bool keepPicture);
    QCoro::Task<> runAction(Step step);
    QCoro::Task<> saveStep(payroll::PayslipDocument document);
    QCoro::Task<> printStep(payroll::PayslipDocument document);
    QCoro::Task<> shareStep(payroll::PayslipDocument document);

    ui::AppContext* context_;
    QPointer<PayslipFile> file_;
    int pageIndex_ = 0;
    quint64 renderGeneration_ = 0;
    RenderState renderState_ = RenderState::Rendering;
    QImage pageImage_;
    double pageImageDpi_ = 0;
    // The resolution of the picture shown or being made.
    double targetDpi_ = kPreviewDpi;
    bool busy_ = false;
};

} // namespace dx::payslips
