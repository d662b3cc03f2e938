#pragma once
// A built payslip document as screens hand it on: from the payslips tab's
// export to the preview that shows, saves, prints and shares it. Immutable;
// owned by QML once handed over. UI thread.
#include "payroll/payslip_document.h"

#include <QObject>
#include <QQmlEngine>

namespace dx::payroll {

class PayslipFile : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the payslips tab's export")
    Q_PROPERTY(QString fileName READ fileName CONSTANT)
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)
public:
    explicit PayslipFile(PayslipDocument document, QObject* parent = nullptr)
        : QObject(parent), document_(std::move(document)) {}

    const PayslipDocument& document() const { return document_; }
    QString fileName() const { return document_.fileName; }
    int pageCount() const { return document_.pageCount; }

private:
    PayslipDocument document_;
};

} // namespace dx::payroll
