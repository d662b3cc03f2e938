#pragma once
// A built payslip document as screens hand it on: from the payslips tab's
// export to the preview that shows, saves, prints and shares it. Immutable;
// owned by QML once handed over. UI thread.
#include "domain/payroll/payslip_document.h"

#include <QObject>
#include <QQmlEngine>

namespace dx::payslips {

class PayslipFile : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the payslips tab's export")
    Q_PROPERTY(QString fileName READ fileName CONSTANT)
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)
public:
    explicit PayslipFile(payroll::PayslipDocument document, QObject* parent = nullptr)
        : QObject(parent), document_(std::move(document)) {}

    const payroll::PayslipDocument& document() const { return document_; }
    QString fileName() const { return document_.fileName; }
    int pageCount() const { return document_.pageCount; }

private:
    payroll::PayslipDocument document_;
};

} // namespace dx::payslips
