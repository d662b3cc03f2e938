// Qt Quick Test entry: the QML test cases run against the real modules,
// with one application context over a temporary folder. TestSupport lets a
// case seed the database and read the preferences.
#include "app/app_start.h"
#include "db/backup.h"
#include "fake_platform.h"
#include "platform/network_interfaces_fake.h"
#include "platform/secure_store_fake.h"
#include "test_support.h"
#include "ui/app_context.h"
#include "workbooks.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include "app/qml_plugins.h"

class TestSupport : public QObject {
    Q_OBJECT
public:
    TestSupport(dx::ui::AppContext* context, std::shared_ptr<dx::test::FakeFileDialogs> dialogs,
                std::shared_ptr<dx::test::FakeShareService> share, std::shared_ptr<dx::test::FakePrintService> printing,
                std::shared_ptr<dx::platform::FakeNetworkInterfaces> networks)
        : context_(context), dialogs_(std::move(dialogs)), share_(std::move(share)), printing_(std::move(printing)),
          networks_(std::move(networks)) {}

    // What the machine's network list says from now on: [{adapter, address}, …];
    // a failing list cannot be read at all.
    Q_INVOKABLE void setNetworks(const QVariantList& entries) {
        networks_->addresses.clear();
        for (const auto& value : entries) {
            const QVariantMap entry = value.toMap();
            networks_->addresses.append(
                {entry.value(QStringLiteral("adapter")).toString(), entry.value(QStringLiteral("address")).toString()});
        }
    }
    Q_INVOKABLE void setNetworksFailing(bool failing) { networks_->failing = failing; }
    // Starts the phone's side of the LAN tests (DX_LAN_PHONE) with these
    // arguments, ending the one started before; its output collects in
    // phoneOutput. The program bounds its own run.
    Q_INVOKABLE bool startPhone(const QStringList& arguments) {
        stopPhone();
        const QString program = qEnvironmentVariable("DX_LAN_PHONE");
        if (program.isEmpty())
            return false;
        phone_ = std::make_unique<QProcess>();
        phone_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        phone_->start(program, arguments);
        return phone_->waitForStarted(5000);
    }
    Q_INVOKABLE QString phoneOutput() {
        if (phone_)
            phoneText_ += QString::fromUtf8(phone_->readAllStandardOutput());
        return phoneText_;
    }
    Q_INVOKABLE void stopPhone() {
        if (phone_) {
            phone_->kill(); // the process this object started, by its id
            phone_->waitForFinished(2000);
            phone_.reset();
        }
        phoneText_.clear();
    }
    ~TestSupport() override { stopPhone(); }

    // The sync controller reads the link state again (it follows database
    // changes only while paired).
    Q_INVOKABLE void refreshSyncStatus() { context_->syncController()->refreshStatus(); }
    Q_INVOKABLE QString clipboardText() const { return QGuiApplication::clipboard()->text(); }
    Q_INVOKABLE void setClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

    // The next open or save dialog answers this path; an empty one cancels.
    Q_INVOKABLE void answerOpenDialog(const QString& path) {
        dialogs_->openAnswers.push_back(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
    }
    Q_INVOKABLE void answerSaveDialog(const QString& path) {
        dialogs_->saveAnswers.push_back(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
    }
    // The dialogs opened so far ("open:db", "save:<name>:db"), and forgets them.
    Q_INVOKABLE QStringList takeDialogCalls() {
        const QStringList calls = dialogs_->calls;
        dialogs_->calls.clear();
        dialogs_->openAnswers.clear();
        dialogs_->saveAnswers.clear();
        return calls;
    }
    // Whether the share service answers as available, and what it was given
    // ("<path>|<type>|<text>"), forgotten as it is read.
    Q_INVOKABLE void setShareAvailable(bool available) { share_->available = available; }
    Q_INVOKABLE QStringList takeShareCalls() {
        const QStringList calls = share_->shared;
        share_->shared.clear();
        return calls;
    }
    // The next n page pictures fail.
    Q_INVOKABLE void failNextRenders(int n) { printing_->failingRenders = n; }
    // Page pictures asked for ("<page>@<dpi>") and prints ("<job>|<pages>"), forgotten as they are read.
    Q_INVOKABLE QStringList takeRenderCalls() {
        const QStringList calls = printing_->rendered;
        printing_->rendered.clear();
        return calls;
    }
    Q_INVOKABLE QStringList takePrintCalls() {
        const QStringList calls = printing_->printed;
        printing_->printed.clear();
        return calls;
    }
    // While held, a print stays open (as the system's dialog would) until released.
    Q_INVOKABLE void holdPrints(bool hold) { printing_->holdPrints = hold; }
    Q_INVOKABLE void releasePrints() { printing_->releasePrints(); }

    // Where on-demand screenshot runs save their pictures (DX_SHOT_DIR).
    Q_INVOKABLE QString shotFolder() const { return qEnvironmentVariable("DX_SHOT_DIR"); }
    // A folder of this run for files the cases make.
    Q_INVOKABLE QString scratchFolder() const { return scratch_.path(); }
    // Every thread of the global pool waits until released, so work handed to
    // it (reading a workbook) stays in progress while a case looks.
    Q_INVOKABLE void holdThreadPool() { heldPool_ = std::make_unique<dx::test::HoldThreadPool>(); }
    Q_INVOKABLE void releaseThreadPool() { heldPool_.reset(); }
    Q_INVOKABLE QString databaseFile() const { return context_->database().filePath(); }
    Q_INVOKABLE bool fileExists(const QString& path) const { return QFileInfo::exists(path); }
    Q_INVOKABLE void removeFile(const QString& path) const { QFile::remove(path); }

    // Writes a workbook with openpyxl (the job of tests/support/write_workbook.py)
    // at path; answers the path, or an empty text when writing failed.
    Q_INVOKABLE QString writeWorkbook(const QString& path, const QVariantMap& job) {
        QJsonObject full = QJsonObject::fromVariantMap(job);
        full.insert(QStringLiteral("path"), path);
        try {
            dx::test::writeWorkbook(full);
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
            return {};
        }
        return path;
    }
    Q_INVOKABLE void writeFile(const QString& path, const QString& text) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    }

    // The engine of the file that runs now (each file has its own); the
    // failures below are thrown into it.
    void setEngine(QQmlEngine* engine) { engine_ = engine; }

    // Runs SQL on the context's database and waits for it.
    // A failing statement fails the calling case (as a script error), not the run.
    Q_INVOKABLE void exec(const QString& sql) {
        guarded(QStringLiteral("TestSupport.exec(\"%1\")").arg(sql),
                [&] { context_->database().execute(sql).waitForFinished(); });
    }
    // The first column of the first row of a query (undefined without a row).
    Q_INVOKABLE QVariant scalar(const QString& sql) {
        return guarded(QStringLiteral("TestSupport.scalar(\"%1\")").arg(sql), [&] {
            const auto rows = context_->database().query(sql).result();
            return rows.empty() || rows.front().size() == 0 ? QVariant() : rows.front().at(0);
        });
    }
    // A portable copy of the present data at path (replacing a file there).
    Q_INVOKABLE void makePortableCopy(const QString& path) {
        guarded(QStringLiteral("TestSupport.makePortableCopy(\"%1\")").arg(path), [&] {
            QFile::remove(path);
            dx::db::makePortableCopy(context_->database(), path).waitForFinished();
        });
    }
    // Damages the context's database file ("random": random bytes, "cut": the
    // file cut to half its length) and lets every list read it again. Answers
    // the damaged file's digest.
    Q_INVOKABLE QString damageDatabase(const QString& kind) {
        return guarded(QStringLiteral("TestSupport.damageDatabase(\"%1\")").arg(kind), [&] { return damage(kind); });
    }
    // Puts a new, empty database file in place of the present one.
    Q_INVOKABLE void resetDatabase() {
        guarded(QStringLiteral("TestSupport.resetDatabase()"), [&] {
            auto& db = context_->database();
            db.runFileJob([](dx::db::FileJob& job) {
                  job.closeConnection();
                  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                      QFile::remove(job.path() + QLatin1String(suffix));
              }).waitForFinished();
            db.announce(coreTables());
        });
    }

    Q_INVOKABLE QString fileDigest(const QString& path) const {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    }
    // Removes every site (and with them workers, marks and money items).
    Q_INVOKABLE void clearSites() { exec(QStringLiteral("DELETE FROM projects")); }
    Q_INVOKABLE QVariant preference(const QString& key) const {
        const auto v = context_->preferences()->value(key);
        return v ? v->toVariant() : QVariant();
    }
    // The keys the preferences file holds.
    Q_INVOKABLE QStringList preferenceKeys() const {
        auto* store = dynamic_cast<dx::platform::FilePreferencesStore*>(context_->preferences());
        QFile file(store ? store->filePath() : QString());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().keys();
    }

private:
    // Runs one step for the calling case. Whatever the step throws (a
    // std::exception or anything else, straight or through a future) ends
    // that case with a script error naming the step and the cause; it never
    // leaves this object, which would end the whole program.
    template <typename Step>
    auto guarded(const QString& what, Step&& step) -> decltype(step()) {
        try {
            return step();
        } catch (const std::exception& error) {
            fail(what, QString::fromUtf8(error.what()));
        } catch (...) {
            fail(what, QStringLiteral("an exception that is not a std::exception"));
        }
        return decltype(step())();
    }
    void fail(const QString& what, const QString& cause) {
        const QString message = QStringLiteral("%1 failed: %2").arg(what, cause);
        if (engine_)
            engine_->throwError(message);
        else // only before a file's engine exists, where no case runs
            qFatal("%s", qPrintable(message));
    }
    QString damage(const QString& kind) {
        auto& db = context_->database();
        db.runFileJob([kind](dx::db::FileJob& job) {
              job.connection().query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
              job.closeConnection();
              for (const char* suffix : {"-wal", "-shm"})
                  QFile::remove(job.path() + QLatin1String(suffix));
              QFile file(job.path());
              if (kind == QLatin1String("cut")) {
                  file.resize(file.size() / 2);
              } else if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                  QByteArray bytes(64 * 1024, Qt::Uninitialized);
                  quint32 x = 2463534242u;
                  for (auto& b : bytes) {
                      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                      b = char(x & 0xff);
                  }
                  file.write(bytes);
              }
          }).waitForFinished();
        db.announce(coreTables());
        return fileDigest(db.filePath());
    }
    static QSet<QString> coreTables() {
        return {QStringLiteral("projects"), QStringLiteral("workers"), QStringLiteral("attendance_logs"),
                QStringLiteral("adjustments")};
    }
    dx::ui::AppContext* context_;
    std::shared_ptr<dx::test::FakeFileDialogs> dialogs_;
    std::shared_ptr<dx::test::FakeShareService> share_;
    std::shared_ptr<dx::test::FakePrintService> printing_;
    std::shared_ptr<dx::platform::FakeNetworkInterfaces> networks_;
    std::unique_ptr<QProcess> phone_;
    QString phoneText_;
    QTemporaryDir scratch_;
    std::unique_ptr<dx::test::HoldThreadPool> heldPool_;
    QPointer<QQmlEngine> engine_;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() { dx::app::prepareToolkit(); }

    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral("qrc:/"));
        if (!context_) {
            dx::sync::SyncControllerServices sync;
            sync.secureStore = std::make_shared<dx::platform::FakeSecureStore>();
            sync.networkInterfaces = networks_;
            context_ = std::make_unique<dx::ui::AppContext>(dx::ui::AppContext::Overrides{
                std::make_shared<dx::platform::FilePreferencesStore>(dir_.filePath(QStringLiteral("prefs.json"))),
                std::nullopt,
                dir_.filePath(QStringLiteral("dorvanex.db")),
                {},
                dialogs_,
                share_,
                printing_,
                sync});
            dx::ui::AppContext::setInstance(context_.get());
            support_ = std::make_unique<TestSupport>(context_.get(), dialogs_, share_, printing_, networks_);
        }
        support_->setEngine(engine);
        qmlRegisterSingletonInstance("Dorvanex.TestSupport", 1, 0, "TestSupport", support_.get());
    }

private:
    QTemporaryDir dir_;
    std::shared_ptr<dx::test::FakeFileDialogs> dialogs_ = std::make_shared<dx::test::FakeFileDialogs>();
    std::shared_ptr<dx::test::FakeShareService> share_ = std::make_shared<dx::test::FakeShareService>();
    std::shared_ptr<dx::test::FakePrintService> printing_ = std::make_shared<dx::test::FakePrintService>();
    std::shared_ptr<dx::platform::FakeNetworkInterfaces> networks_ =
        std::make_shared<dx::platform::FakeNetworkInterfaces>();
    std::unique_ptr<dx::ui::AppContext> context_;
    std::unique_ptr<TestSupport> support_;
};

QUICK_TEST_MAIN_WITH_SETUP(dorvanex, Setup)

#include "tst_main.moc"
