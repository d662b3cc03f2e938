#pragma once
// Importing workers from an .xlsx workbook: reading and checking its rows
// (pure, run on a worker thread), the likely-duplicate count, and adding the
// valid rows to a site in one transaction.
#include "db/database.h"
#include "db/records.h"
#include "domain/workers/worker_rules.h"

#include <QByteArray>
#include <QFuture>
#include <QStringList>

#include <vector>

namespace dx::worker_import {

// Files above this size are refused before and after reading (8 MiB).
constexpr qint64 kImportFileLimit = 8'388'608;
// Rows of the sheet read (header included) and its columns.
constexpr int kImportRowLimit = 10'001;
constexpr int kImportColumnLimit = 100;
// Rows shown on one page of the preview.
constexpr int kPreviewPageRows = 6;

inline const QString kFileTooLargeText = QStringLiteral("Tệp quá lớn. Hãy chia thành các tệp dưới 8 MB.");
inline const QString kWorkbookTooLargeText = QStringLiteral("Bảng tính quá lớn. Hãy tách thành các tệp nhỏ hơn.");
inline const QString kUnreadableText =
    QStringLiteral("Không đọc được tệp. Hãy dùng tệp .xlsx theo mẫu, không đặt mật khẩu.");

struct ImportResult {
    // Each with the active flag set.
    std::vector<workers::WorkerFormInput> validRows;
    QStringList problems;

    bool canSave() const { return !validRows.empty() && problems.isEmpty(); }
};

// Reads and checks the workbook's worker rows. Fails with a FormatError
// carrying the text to show. Pure: no database, no screen.
ImportResult readWorkbook(const QByteArray& bytes);

// The name trimmed and in lower case, "|", then the phone's digits.
QString duplicateKey(const QString& name, const QString& phone);

// Rows whose key is already among the site's workers or an earlier row.
int countLikelyDuplicates(const std::vector<db::WorkerRecord>& current,
                          const std::vector<workers::WorkerFormInput>& rows);

// Inserts every valid row into the site, each through the worker row rule,
// all in one transaction; answers how many were added. Fails with "Hãy sửa
// các dòng lỗi trước khi lưu." when the result cannot be saved.
QFuture<int> addImportedWorkers(db::Database& db, qint64 siteId, ImportResult result);

} // namespace dx::worker_import
