/*
 * Carries the sync dialogue over one connection as coroutines. serve judges the opening message
 * and turns it into a join, a refusal or a ready session, which then loops through receive, handle
 * and sendBody until the endpoint closes or an error escapes. receive and sendBody are two ends of
 * one paged protocol: the sender announces a transfer named by its digests, the receiver answers
 * with the last part it holds, and the next part waits for that answer. Connections and endpoints
 * are held in QPointers and tested again after waits, since either may be destroyed meanwhile.
 */
#include "sync/sync_session.h"

#include "base/errors.h"
#include "base/run_computation.h"
#include "sync/log.h"
#include "sync/sync_exchange.h"

#include <QCoro/QCoroFuture>
#include <QRegularExpression>

namespace dx::sync {

namespace {

// The returned reference is good only until the next co_await; call alive again after a wait
// instead of keeping it.
SyncConnection& alive(const QPointer<SyncConnection>& connection) {
    if (!connection || connection->closed())
        throw SocketError(kConnectionLostText);
    return *connection;
}

std::string opOf(const Json& message) {
    auto it = message.find("op");
    return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Json hello(const char* op) { return Json{{"op", op}, {"v", kProtocolVersion}, {"caps", capabilities()}}; }

// A missing member and an empty one look the same to callers, as Qt compares a null QString equal
// to an empty one. Where the expected text could itself be empty, test that first, as serve does
// for the ticket's token.
QString textMember(const Json& message, const char* name) {
    auto it = message.find(name);
    return it != message.end() && it->is_string() ? toQString(*it) : QString();
}

// The transfer name of the pages of a body of that kind and revision.
QString transferOf(const std::string& kind, qint64 revision, const std::vector<QString>& pageDigests) {
    // The same body at the same revision gives the same name, so a repeated transfer finds the
    // parts already stored; a changed or reordered page gives a different one.
    Json list = Json::array({kind, revision});
    for (const QString& digest : pageDigests)
        list.push_back(digest.toStdString());
    return jsonDigest(list);
}

// Puts the parts back together and checks them against the transfer name. The digests are taken
// from the parsed texts, so a part that was altered or swapped changes the name and the whole body
// is refused.
Json rebuild(Json skeleton, const std::vector<QString>& texts, const std::string& kind, qint64 revision,
             const QString& transfer) {
    std::vector<QString> digests;
    digests.reserve(texts.size());
    for (const QString& text : texts) {
        const Json page = parseJson(text.toUtf8());
        if (!page.is_object())
            throw syncDataError();
        digests.push_back(jsonDigest(page));
        // Part 0 is the skeleton again: its plain members must be the
        // skeleton's own; only object and array members are merged.
        Json merged = Json::object();
        for (const auto& [key, value] : page.items()) {
            if (value.is_object() || value.is_array())
                merged[key] = value;
            else if (auto it = skeleton.find(key); it == skeleton.end() || *it != value)
                throw syncDataError();
        }
        mergePage(skeleton, merged);
    }
    if (transferOf(kind, revision, digests) != transfer)
        throw syncDataError();
    return skeleton;
}

} // namespace

QCoro::Task<Json> receive(SyncConnection& connection, int timeoutSeconds) {
    // The reference is used just up to the first wait; after it the connection is reached through
    // this pointer.
    QPointer<SyncConnection> self(&connection);
    auto first = connection.nextMessage(timeoutSeconds);
    Json start = co_await first;
    if (opOf(start) != "start")
        co_return start;

    const std::shared_ptr<PartsStore> store = alive(self).partsStore();
    if (!self->ready() || !store)
        throw syncDataError();
    const std::string kind = start.value("kind", Json()).is_string() ? start["kind"].get<std::string>() : "";
    if (kind != "exchange" && kind != "reply")
        throw syncDataError();
    const qint64 count = integerMember(start, "count");
    if (count < 1 || count > kMostParts)
        throw syncDataError();
    const QString transfer = textMember(start, "transfer");
    if (transfer.size() != 64)
        throw syncDataError();
    auto skeleton = start.find("body");
    if (skeleton == start.end() || !skeleton->is_object())
        throw syncDataError();
    // Read now because the skeleton is moved away later. The value goes into each stored answer
    // and into the name that rebuild checks.
    const qint64 revision = integerMember(*skeleton, "revision");

    auto loading = store->load(transfer);
    std::vector<QString> texts = co_await loading;
    if (qint64(texts.size()) > count)
        throw syncDataError();
    const auto stored = [&](qint64 index) {
        alive(self).send(Json{
            {"op", "stored"}, {"transfer", transfer.toStdString()}, {"revision", revision}, {"chunkIndex", index}});
    };
    // Tells the sender where to go on. With nothing stored this sends -1 and part 0 comes next;
    // with three parts stored it sends 2 and part 3 comes next; with all parts stored the loop
    // below is skipped.
    stored(qint64(texts.size()) - 1);
    qint64 total = 0;
    for (const QString& text : texts)
        total += text.size();

    // Parts come strictly in order, so the number of texts held is also the next index expected; a
    // repeated, skipped or foreign part is refused.
    while (qint64(texts.size()) < count) {
        auto next = alive(self).nextMessage(timeoutSeconds);
        Json part = co_await next;
        const qint64 index = qint64(texts.size());
        if (opOf(part) != "part" || textMember(part, "transfer") != transfer ||
            integerMember(part, "chunkIndex") != index)
            throw syncDataError();
        auto body = part.find("body");
        if (body == part.end() || !body->is_object())
            throw syncDataError();
        const qint64 entries = entriesOf(*body);
        if (entries > kPageEntries)
            throw syncDataError();
        auto encoding = base::runComputation([page = std::move(*body)] { return serialise(page); }, entries);
        const std::string encoded = co_await encoding;
        const QString text = QString::fromStdString(encoded);
        // Stored and new parts count together, in UTF-16 units, so a resumed transfer does not get
        // a fresh allowance.
        total += text.size();
        if (total > kMostTransferText)
            throw syncDataError();
        // The part is stored before it is confirmed. If the connection breaks in between, the next
        // attempt loads the part and its first answer covers it; the other order could confirm a
        // part that was never written.
        auto storing = store->store(index, transfer, text);
        co_await storing;
        texts.push_back(text);
        stored(index);
    }

    auto rebuilding = base::runInBackground(
        [skeleton = std::move(*skeleton), texts = std::move(texts), kind, revision, transfer]() mutable {
            return rebuild(std::move(skeleton), texts, kind, revision, transfer);
        });
    Json rebuilt = co_await rebuilding;
    co_return Json{{"op", kind}, {"body", std::move(rebuilt)}};
}

namespace {

QCoro::Task<void> sendPages(QPointer<SyncConnection> self, std::string kind, Json body, SessionLimits limits) {
    auto splitting =
        base::runInBackground([body = std::move(body)]() mutable { return splitBody(std::move(body)); });
    std::vector<Json> pages = co_await splitting;
    if (pages.size() == 1) {
        auto sending = alive(self).sendBody(Json{{"op", kind}, {"body", std::move(pages.front())}});
        co_await sending;
        auto flushing = alive(self).flush(limits.flushSeconds);
        co_await flushing;
        co_return;
    }
    const qint64 revision = integerMember(pages.front(), "revision");
    const qint64 n = qint64(pages.size());
    // pages is captured by reference: it lives in this suspended frame and is left alone until the
    // digests are done.
    auto naming = base::runInBackground([&pages, kind, revision] {
        std::vector<QString> digests;
        for (const Json& page : pages)
            digests.push_back(jsonDigest(page));
        return transferOf(kind, revision, digests);
    });
    const QString transfer = co_await naming;
    // Page 0 travels twice, here as the skeleton and again as part 0, because the receiver stores
    // and digests all n pages alike.
    auto starting = alive(self).sendBody(Json{
        {"op", "start"}, {"kind", kind}, {"body", pages.front()}, {"count", n}, {"transfer", transfer.toStdString()}});
    co_await starting;
    // While this is -1 no part has left, so the first answer may name any resume point; later
    // answers must confirm exactly the part just sent.
    qint64 lastSent = -1;
    for (;;) {
        auto next = alive(self).nextMessage(limits.storedSeconds);
        const Json answer = co_await next;
        const std::string op = opOf(answer);
        // A wake may arrive between two answers; it is skipped, and the wait starts again with its
        // full time.
        if (op == "wake")
            continue;
        if (op != "stored" || textMember(answer, "transfer") != transfer ||
            integerMember(answer, "revision") != revision)
            throw syncDataError();
        const qint64 chunkIndex = integerMember(answer, "chunkIndex");
        // The next part to send. With n = 3, an answer of -1 leads to parts 0, 1 and 2, an answer
        // of 1 to part 2 alone, and an answer of 2 gives k = 3, which completes the transfer.
        const qint64 k = chunkIndex + 1;
        if (k < 0 || k > n || (lastSent >= 0 && chunkIndex != lastSent))
            throw syncDataError();
        if (k == n)
            break;
        auto sending = alive(self).sendBody(
            Json{{"op", "part"}, {"transfer", transfer.toStdString()}, {"chunkIndex", k}, {"body", pages[size_t(k)]}});
        co_await sending;
        auto flushing = alive(self).flush(limits.flushSeconds);
        co_await flushing;
        lastSent = k;
    }
}

} // namespace

// Pairs beginBody with endBody on success and on failure. A second body is refused while one is
// under way, since its messages would mix with the first one's parts and answers.
QCoro::Task<void> sendBody(SyncConnection& connection, QString kind, Json body, SessionLimits limits) {
    QPointer<SyncConnection> self(&connection);
    if (!connection.ready() || connection.sendingBody())
        throw syncDataError();
    connection.beginBody();
    try {
        auto sending = sendPages(self, kind.toStdString(), std::move(body), limits);
        co_await sending;
    } catch (...) {
        // The error may be the loss of the connection itself, so the pointer is tested here; alive
        // would throw and replace the original error.
        if (self)
            self->endBody(false);
        throw;
    }
    alive(self).endBody(true);
}

namespace {

bool linkMatches(const LanEndpoint& endpoint, const Json& message) {
    const auto& link = endpoint.link();
    return link && textMember(message, "pair") == link->pair && textMember(message, "token") == link->token;
}

void statusChanged(const QPointer<LanEndpoint>& endpoint) {
    if (endpoint && !endpoint->closed() && endpoint->hooks().statusChanged)
        endpoint->hooks().statusChanged();
}

// The joining mark covers the time the hooks run, so a second join is denied meanwhile. Each way
// out after it is set clears it again if the endpoint still exists.
QCoro::Task<void> join(QPointer<LanEndpoint> endpoint, QPointer<SyncConnection> self, Json message) {
    const QString ticket = textMember(message, "ticket");
    if (endpoint->joining() || endpoint->link() || !endpoint->ticket() || !endpoint->hooks().confirmJoin ||
        !endpoint->ticketAccepts(ticket)) {
        alive(self).send(Json{{"op", "denied"}});
        co_return;
    }
    static const QRegularExpression identifier(QStringLiteral("^[a-zA-Z0-9_-]{43}$"));
    LinkRecord record;
    record.pair = textMember(message, "pair");
    record.token = textMember(message, "token");
    if (!identifier.match(record.pair).hasMatch() || !identifier.match(record.token).hasMatch())
        throw syncDataError();
    record.address = endpoint->network().address;
    record.adapter = endpoint->network().adapter;
    record.pin = certificateFingerprint(endpoint->identity().certificate);
    record.identity = endpoint->identity();
    const qint64 projects = integerMember(message, "projects");
    if (projects < 0 || projects > kMostJoinProjects)
        co_return; // ends without an answer

    endpoint->setJoining(true);
    try {
        // The hooks are copied: the endpoint may go while they run.
        const auto confirm = endpoint->hooks().confirmJoin;
        const auto paired = endpoint->hooks().paired;
        auto asking = confirm(record, projects);
        const bool accepted = co_await asking;
        // The endpoint may have gone or closed while the confirmation was open; then nothing is
        // paired and no answer is sent, even after a yes.
        if (!endpoint || endpoint->closed()) {
            if (endpoint)
                endpoint->setJoining(false);
            co_return;
        }
        if (!accepted) {
            endpoint->setJoining(false);
            alive(self).send(Json{{"op", "denied"}});
            co_return;
        }
        // The paired hook finishes before the endpoint takes the link and the phone hears
        // "joined"; if it throws, neither happens.
        if (paired) {
            auto storing = paired(record);
            co_await storing;
        }
        if (!endpoint)
            co_return;
        endpoint->takeLink(record);
        alive(self).send(hello("joined"));
        statusChanged(endpoint);
        endpoint->setJoining(false);
    } catch (...) {
        if (endpoint)
            endpoint->setJoining(false);
        throw;
    }
}

// One message of a ready session; BusyError and base::FormatError are answered by the caller.
QCoro::Task<void> handle(const ExchangeHandler& handler, QPointer<LanEndpoint> endpoint, QPointer<SyncConnection> self,
                         Json message, SessionLimits limits) {
    const std::string op = opOf(message);
    const StepContext context{handler.pair};
    if (op == "exchange") {
        auto body = message.find("body");
        if (body == message.end() || !body->is_object())
            throw syncDataError();
        // The body is moved into the step, so message must not be read for it again. The reply is
        // sent after the transaction is over, so the database step does not wait for the network.
        auto exchanging = guardedTransaction(
            handler, [request = std::move(*body), context](db::Connection& c, const SyncStatus& status) {
                return exchange(c, request, status, context);
            });
        Json reply = co_await exchanging;
        // A reply with more to come, or with a focus, marks the session as being in a batch; a
        // reply with neither clears the mark.
        if (endpoint)
            endpoint->setInBatch(self, reply.value("more", false) == true || reply.contains("focus"));
        auto sending = sendBody(alive(self), QStringLiteral("reply"), std::move(reply), limits);
        co_await sending;
    } else if (op == "ack") {
        const Json revision = integerMember(message, "revision");
        const Json chunkIndex = integerMember(message, "chunkIndex");
        auto acknowledging =
            guardedTransaction(handler, [revision, chunkIndex, context](db::Connection& c, const SyncStatus& status) {
                acknowledge(c, revision, chunkIndex, status, context);
            });
        co_await acknowledging;
        alive(self).send(Json{{"op", "done"}});
    } else if (op == "wake") {
        alive(self).send(Json{{"op", "wake"}});
    } else {
        throw syncDataError();
    }
}

} // namespace

QCoro::Task<void> serve(QPointer<db::Database> database, LanEndpoint& endpointRef, SyncConnection& connection,
                        SessionLimits limits) {
    QPointer<LanEndpoint> endpoint(&endpointRef);
    QPointer<SyncConnection> self(&connection);
    auto opening = connection.nextMessage(limits.openingSeconds);
    const Json message = co_await opening;
    if (!endpoint)
        co_return;
    if (!helloAcceptable(message)) {
        alive(self).send(hello("version"));
        const auto& ticket = endpoint->ticket();
        // The hook runs just for a phone that shows the current link or ticket. The isEmpty test
        // matters because a message without a ticket reads as empty text and would equal an empty
        // token.
        const bool ours = linkMatches(*endpoint, message) ||
                          (ticket && !ticket->token.isEmpty() && textMember(message, "ticket") == ticket->token);
        if (ours && endpoint->hooks().versionMismatch)
            endpoint->hooks().versionMismatch();
        co_return;
    }
    const std::string op = opOf(message);
    if (op == "join") {
        auto joining = join(endpoint, self, message);
        co_await joining;
        co_return;
    }
    if (op != "sync" || !linkMatches(*endpoint, message) || endpoint->closed() || !database) {
        alive(self).send(Json{{"op", "denied"}});
        co_return;
    }

    const QString pair = endpoint->link()->pair;
    alive(self).send(hello("ready"));
    // receive refuses a start without the ready mark and the parts store, and sendBody needs the
    // mark too, so both are set before the loop.
    self->setReady();
    self->attachPartsStore(std::make_shared<PartsStore>(*database, pair));
    // The callback holds a QPointer because the handler can outlast the endpoint; a vanished or
    // closed endpoint counts as blocked.
    const ExchangeHandler handler = makeHandler(
        *database, pair,
        [endpoint] {
            return !endpoint || endpoint->closed() || (endpoint->hooks().isBlocked && endpoint->hooks().isBlocked());
        },
        false);
    endpoint->addSession(self);
    statusChanged(endpoint);

    while (endpoint && !endpoint->closed()) {
        // receive stands outside the try, so an error in it ends the session. Busy and format
        // errors from handle are answered instead, and the loop goes on with the next message.
        auto receiving = receive(alive(self), limits.messageSeconds);
        Json next = co_await receiving;
        if (!endpoint || endpoint->closed())
            break;
        try {
            auto handling = handle(handler, endpoint, self, std::move(next), limits);
            co_await handling;
        } catch (const BusyError&) {
            qCInfo(lcSync, "the phone's message waits: busy");
            if (endpoint)
                endpoint->setInBatch(self, false);
            alive(self).send(Json{{"op", "busy"}});
        } catch (const base::FormatError&) {
            qCInfo(lcSync, "the phone's message refused as invalid");
            alive(self).send(Json{{"op", "invalid"}});
        }
        statusChanged(endpoint);
    }
}

SessionRunner sessionRunner(db::Database& database, SessionLimits limits) {
    return [database = QPointer<db::Database>(&database), limits](LanEndpoint& endpoint, SyncConnection& connection) {
        return serve(database, endpoint, connection, limits);
    };
}

void wakeAll(LanEndpoint& endpoint) {
    // This is a copy, since aborting a socket can end a session and change the endpoint's own list
    // during the loop.
    const auto sessions = endpoint.sessions();
    for (const QPointer<SyncConnection>& connection : sessions) {
        if (!connection)
            continue;
        // A failure stays with its own connection, so the remaining sessions still get their wake.
        try {
            connection->send(Json{{"op", "wake"}});
        } catch (...) {
            base::logFailure(lcSync(), std::current_exception(), "wake not sent, the connection is dropped");
            if (QSslSocket* socket = connection->socket()) {
                socket->abort();
                socket->deleteLater();
            }
        }
    }
}

} // namespace dx::sync
