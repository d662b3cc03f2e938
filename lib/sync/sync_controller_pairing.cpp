// The sync controller's pairing: the code, the question to the user, storing
// the pairing, and unpairing.
#include "base/errors.h"
#include "db/backup.h"
#include "db/sync_schema.h"
#include "sync/lan_identity.h"
#include "sync/log.h"
#include "sync/sync_controller.h"

#include <qcoro/qcorofuture.h>

namespace dx::sync {

namespace {

// A coroutine rather than a plain value, because the confirmJoin hook has to return a task even
// when the controller is gone.
QCoro::Task<bool> refused() { co_return false; }

// The unreachable co_return is what makes this a coroutine. The exception is therefore kept in the
// task and reaches whoever awaits it, instead of leaving the call itself.
QCoro::Task<void> pairingStoreFailed() {
    throw base::StateError(kPairingStoreFailedText);
    co_return;
}

} // namespace

// Does nothing once paired, so a late call cannot take down the endpoint of a working pairing.
void SyncController::cancelPairing() {
    if (paired())
        return;
    pairingTimer_->stop();
    // The open question is answered with no before the endpoint goes; otherwise askConfirmation
    // would stay suspended until its own timer ran out.
    answerPending(false);
    dropEndpoint();
    notify();
}

// Withdraws any earlier code, makes a new identity, and then opens an endpoint whose hooks lead to
// askConfirmation and storePairing. Failures are logged and shown as a message, not thrown to the
// caller.
QCoro::Task<void> SyncController::makePairingCode(NetworkChoice network, QSet<qint64> sharedSiteIds, bool includeNew) {
    if (busy() || paired() || disposed())
        co_return;
    cancelPairing();
    // The controller can be deleted while this coroutine is suspended, so alive is tested after
    // the wait and before any member is touched.
    QPointer<SyncController> alive(this);
    enter(ControllerEvent::BeginWork);
    message_.reset();
    notify();
    bool failed = false;
    try {
        auto making = generateLanIdentity();
        LanIdentity identity = co_await making;
        if (!alive)
            co_return;
        // Disposal during the wait skips the endpoint but still reaches EndWork below, so the work
        // begun above is closed.
        if (!disposed()) {
            auto* endpoint = new LanEndpoint(network, std::move(identity), std::nullopt,
                                             pairingHooks(std::move(sharedSiteIds), includeNew), services_.serve,
                                             services_.clock, this);
            linkStart_->adoptEndpoint(endpoint);
            endpoint->start();
            pairingTimer_->start(kPairingMs, false, [this] {
                if (disposed() || paired())
                    return;
                cancelPairing();
                message_ = kPairingExpiredText;
                notify();
            });
        }
    } catch (...) {
        base::logFailure(lcSync(), std::current_exception(), "pairing code not made");
        failed = true;
    }
    if (!alive)
        co_return;
    if (failed) {
        cancelPairing();
        message_ = kPairingCodeFailedText;
    }
    enter(ControllerEvent::EndWork);
    notify();
}

// The hooks outlive no guarantee about the controller, so each holds a QPointer: with the
// controller gone, a join is refused and a pairing fails with an exception.
LanEndpointHooks SyncController::pairingHooks(QSet<qint64> sharedSiteIds, bool includeNew) {
    LanEndpointHooks hooks = endpointHooks();
    QPointer<SyncController> self(this);
    hooks.confirmJoin = [self](LinkRecord record, qint64 sites) {
        return self ? self->askConfirmation(std::move(record), sites) : refused();
    };
    hooks.paired = [self, sharedSiteIds, includeNew](LinkRecord record) {
        return self ? self->storePairing(std::move(record), sharedSiteIds, includeNew) : pairingStoreFailed();
    };
    return hooks;
}

void SyncController::answerPending(bool value) {
    if (!confirmation_)
        return;
    // The member is emptied before the promise finishes. A second answer then finds nothing to do,
    // and code resumed by this one may open a new question.
    const auto promise = std::exchange(confirmation_, nullptr);
    confirmationTimer_->stop();
    promise->addResult(value);
    promise->finish();
}

void SyncController::answerConfirmation(bool value) { answerPending(value); }

// Turns the question into a future that the user's answer, the timer, cancelPairing or a newer
// question can finish, all through answerPending. Only the first answer counts.
QCoro::Task<bool> SyncController::askConfirmation(LinkRecord record, qint64 sites) {
    if (disposed())
        co_return false;
    QPointer<SyncController> alive(this);
    answerPending(false);
    // Tells this question from later ones. If question 1 is replaced by question 2, the first
    // resumes with asked 1 against a counter of 2 and leaves the shown code alone.
    const quint64 asked = ++confirmationCounter_;
    confirmation_ = std::make_shared<QPromise<bool>>();
    confirmation_->start();
    QFuture<bool> answer = confirmation_->future();
    confirmationCode_ = sync::confirmationCode(record);
    phoneSiteCount_ = sites;
    confirmationTimer_->start(kConfirmationMs, false, [this] { answerPending(false); });
    notify();
    const bool accepted = co_await answer;
    if (!alive)
        co_return false;
    // A later question may already be open; its code stays.
    if (asked == confirmationCounter_) {
        confirmationCode_.reset();
        phoneSiteCount_.reset();
    }
    // A yes goes on to the paired step, which shows its own progress.
    if (accepted && !disposed() && endpoint())
        co_return true;
    // Reached after a no, and also after a yes whose endpoint has gone in the meantime.
    notify();
    co_return false;
}

// Copies the database, saves the link in the secure store, writes the pairing rows, and only then
// takes the link into use. A failure is shown on this side and thrown again, so the awaiting
// endpoint learns of it too.
QCoro::Task<void> SyncController::storePairing(LinkRecord record, QSet<qint64> sharedSiteIds, bool includeNew) {
    QPointer<SyncController> alive(this);
    const std::shared_ptr<platform::SecureStore> store = services_.secureStore;
    // Joins the work in progress, if any: the pairing ends it either way.
    enter(ControllerEvent::BeginWork);
    // Stopped before the first wait: an expiry during the copy would call cancelPairing and drop
    // the endpoint in use.
    pairingTimer_->stop();
    notify();
    bool failed = false;
    try {
        auto copying = db::makePrePairingCopy(database_);
        co_await copying;
        // The user may have cancelled during the copy, which shows as a missing endpoint. Nothing
        // has been saved yet at this point.
        if (!alive || disposed() || !endpoint())
            throw base::StateError(kPairingStoreFailedText);
        auto saving = saveLink(*store, record);
        co_await saving;
        if (!alive)
            throw base::StateError(kPairingStoreFailedText);
        // C++ does not allow co_await inside a catch block, so the exception is kept here and the
        // saved link is deleted after the block.
        std::exception_ptr writeFailure;
        try {
            auto writing = database_.transaction([pair = record.pair, includeNew,
                                                  sites = sharedSiteIds.values()](db::Connection& c) {
                c.execute(QStringLiteral("INSERT INTO dx_link(singleton,pair,include_new) VALUES(1,?,?)"),
                          {pair, includeNew ? 1 : 0});
                // A site id without a 'p' row in dx_keys selects nothing and so adds no scope.
                for (const qint64 site : sites)
                    c.execute(
                        QStringLiteral("INSERT INTO dx_scope SELECT uid FROM dx_keys WHERE kind='p' AND local_id=?"),
                        {site});
                db::seedQueue(c, false);
            });
            co_await writing;
        } catch (...) {
            writeFailure = std::current_exception();
        }
        if (writeFailure) {
            try {
                auto deleting = deleteLink(*store);
                co_await deleting;
            } catch (...) {
                base::logFailure(lcSync(), std::current_exception(),
                                 "link not removed after the pairing failed to store");
            }
            std::rethrow_exception(writeFailure);
        }
        if (!alive)
            throw base::StateError(kPairingStoreFailedText);
        setLink(std::move(record));
        auto reading = refreshStatus();
        co_await reading;
        if (!alive)
            throw base::StateError(kPairingStoreFailedText);
        restartLink();
    } catch (...) {
        base::logFailure(lcSync(), std::current_exception(), "pairing not stored");
        failed = true;
    }
    if (!alive)
        throw base::StateError(kPairingStoreFailedText);
    if (failed) {
        // The link is cleared first because cancelPairing returns at once while paired.
        setLink(std::nullopt);
        cancelPairing();
        message_ = kPairingStoreFailedText;
    }
    enter(ControllerEvent::EndWork);
    notify();
    if (failed)
        throw base::StateError(kPairingStoreFailedText);
}

// Clears the sync tables first and the secure store last. If the clearing throws, the steps after
// it are skipped and the stored link stays.
QCoro::Task<void> SyncController::unpair() {
    if (!enter(ControllerEvent::BeginWork))
        co_return;
    QPointer<SyncController> alive(this);
    const std::shared_ptr<platform::SecureStore> store = services_.secureStore;
    // Kept until EndWork and notify have run, so a failure does not leave the controller marked as
    // working.
    std::exception_ptr failure;
    try {
        stopLink();
        auto clearing = database_.transaction([](db::Connection& c) {
            for (const char* table :
                 {"dx_link", "dx_scope", "dx_queue", "dx_buffer", "dx_base", "dx_receipt_chunks", "dx_incoming"})
                c.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        });
        co_await clearing;
        if (!alive)
            co_return;
        setLink(std::nullopt);
        message_.reset();
        auto reading = refreshStatus();
        co_await reading;
        if (!alive)
            co_return;
        auto deleting = deleteLink(*store);
        co_await deleting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    enter(ControllerEvent::EndWork);
    notify();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace dx::sync
