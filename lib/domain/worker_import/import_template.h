#pragma once
// The workbook that the import panel offers as a template: one sheet
// "Nhân công" with the four columns the import expects, two example rows and
// column D kept as text, so phone numbers typed below keep their leading zero.
#include <QByteArray>
#include <QString>

namespace dx::worker_import {

inline const QString kTemplateFileName = QStringLiteral("Dorvanex-nhan-cong.xlsx");

// The template's bytes. The writer works on files, so this makes a work
// folder inside `tempBase` and deletes it again, whatever happens. Pure
// otherwise; runs on any thread.
QByteArray buildTemplate(const QString& tempBase);

// The two changes made to the writer's sheet XML: the dimension covers A1 to
// column D of the last row, and the column element of D alone takes the
// style of cell D3 (left as it is when D3 has none).
QByteArray patchTemplateSheet(const QByteArray& sheetXml);

} // namespace dx::worker_import
