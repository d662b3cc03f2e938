#include "platform/dialog_result.h"

#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace dx::platform {

QCoro::Task<int> runDialog(QDialog* dialog) {
    auto answer = std::make_shared<QPromise<int>>();
    answer->start();
    auto settle = [answer](int result) {
        if (answer->future().isFinished())
            return;
        answer->addResult(result);
        answer->finish();
    };
    QObject::connect(dialog, &QDialog::finished, dialog, settle);
    QObject::connect(dialog, &QObject::destroyed, [settle] { settle(QDialog::Rejected); });
    dialog->setWindowModality(Qt::ApplicationModal);
    auto answered = answer->future();
    dialog->open();
    const int result = co_await answered;
    co_return result;
}

} // namespace dx::platform
