#pragma once
// Workbooks for the import tests, written by an independent writer: Debian's
// openpyxl through tests/support/write_workbook.py (see its job format).
#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <stdexcept>

namespace dx::test {

// Runs the job (its "path" names the file to write) and answers the file's bytes.
inline QByteArray writeWorkbook(const QJsonObject& job) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(DX_WORKBOOK_WRITER)});
    if (!python.waitForStarted(10000))
        throw std::runtime_error("cannot start /usr/bin/python3");
    python.write(QJsonDocument(job).toJson(QJsonDocument::Compact));
    python.closeWriteChannel();
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        throw std::runtime_error("write_workbook.py failed: " + python.readAllStandardError().toStdString());
    QFile file(job.value(QStringLiteral("path")).toString());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("write_workbook.py wrote no file");
    return file.readAll();
}

// The same job given as JSON text, with the path put in.
inline QByteArray writeWorkbook(const QString& path, const QByteArray& jobJson) {
    QJsonParseError error;
    QJsonObject job = QJsonDocument::fromJson(jobJson, &error).object();
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error("bad job JSON: " + error.errorString().toStdString());
    job.insert(QStringLiteral("path"), path);
    return writeWorkbook(job);
}

} // namespace dx::test
