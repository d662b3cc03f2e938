#include "platform/secure_store.h"

#include "platform/log.h"

#include <QPromise>
#include <qt6keychain/keychain.h>

#include <memory>

namespace dx::platform {

namespace {

SecureStoreError errorOf(const QKeychain::Job& job) { return SecureStoreError(int(job.error()), job.errorString()); }

const char* stepOf(QKeychain::Error error) {
    switch (error) {
    case QKeychain::AccessDeniedByUser: return "the user refused access";
    case QKeychain::AccessDenied: return "the keychain is locked or refuses access";
    case QKeychain::NoBackendAvailable: return "no keychain is available";
    case QKeychain::NotImplemented: return "the keychain cannot do this";
    case QKeychain::CouldNotDeleteEntry: return "the entry could not be deleted";
    default: return "the keychain failed";
    }
}

// Records which step failed: the entry's name and the keychain's own
// description of the failure, never the entry's content.
void logFailedJob(const char* action, const QKeychain::Job& job) {
    qCWarning(lcPlatform, "secure store: %s entry \"%s\" failed: %s (code %d: %s)", action, qUtf8Printable(job.key()),
              stepOf(job.error()), int(job.error()), qUtf8Printable(job.errorString()));
}

// Starts the job and settles the promise from its finished signal.
template <class T, class Settle>
QFuture<T> run(QKeychain::Job* job, Settle settle) {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QObject::connect(job, &QKeychain::Job::finished, job, [promise, settle](QKeychain::Job* done) {
        try {
            settle(*done, *promise);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
    return promise->future();
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : service_(std::move(service)) {}

QFuture<std::optional<QString>> KeychainSecureStore::read(const QString& key) {
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key);
    return run<std::optional<QString>>(job, [](QKeychain::Job& done, QPromise<std::optional<QString>>& promise) {
        if (done.error() == QKeychain::EntryNotFound) {
            qCInfo(lcPlatform, "secure store: no entry \"%s\"", qUtf8Printable(done.key()));
            promise.addResult(std::optional<QString>());
            return;
        }
        if (done.error() != QKeychain::NoError) {
            logFailedJob("reading", done);
            throw errorOf(done);
        }
        promise.addResult(std::optional<QString>(static_cast<QKeychain::ReadPasswordJob&>(done).textData()));
    });
}

QFuture<void> KeychainSecureStore::write(const QString& key, const QString& value) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    job->setTextData(value);
    return run<void>(job, [](QKeychain::Job& done, QPromise<void>&) {
        if (done.error() != QKeychain::NoError) {
            logFailedJob("writing", done);
            throw errorOf(done);
        }
    });
}

QFuture<void> KeychainSecureStore::remove(const QString& key) {
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key);
    return run<void>(job, [](QKeychain::Job& done, QPromise<void>&) {
        if (done.error() != QKeychain::NoError && done.error() != QKeychain::EntryNotFound) {
            logFailedJob("deleting", done);
            throw errorOf(done);
        }
    });
}

} // namespace dx::platform
