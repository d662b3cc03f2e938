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

// Runs a script of tests/support with Debian's Python; answers what it printed.
inline QByteArray runPython(const QString& script, const QStringList& args, const QByteArray& input = {}) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(DX_TEST_SUPPORT "/") + script} + args);
    if (!python.waitForStarted(10000))
        throw std::runtime_error("cannot start /usr/bin/python3");
    python.write(input);
    python.closeWriteChannel();
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        throw std::runtime_error(script.toStdString() + " failed: " + python.readAllStandardError().toStdString());
    return python.readAllStandardOutput();
}

// What openpyxl sees in the workbook (see describe_workbook.py).
inline QJsonObject describeWorkbook(const QString& path) {
    return QJsonDocument::fromJson(runPython(QStringLiteral("describe_workbook.py"), {path})).object();
}

// Runs the job (its "path" names the file to write) and answers the file's bytes.
inline QByteArray writeWorkbook(const QJsonObject& job) {
    runPython(QStringLiteral("write_workbook.py"), {}, QJsonDocument(job).toJson(QJsonDocument::Compact));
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
