#include "sync/background_task.h"

#include "db/database.h"
#include "sync/log.h"
#include "sync/parts_store.h"
#include "sync/phone_connect.h"
#include "sync/phone_steps.h"
#include "sync/private_networks.h"
#include "sync/sync_session.h"

#include <QCoro/QCoroFuture>
#include <QRegularExpression>

namespace dx::sync {

namespace {

std::string opOf(const Json& message) {
    auto it = message.find("op");
    return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The texts of the reply's "held" (an empty set when it is absent).
std::set<QString> heldOf(const Json& body) {
    std::set<QString> held;
    auto it = body.find("held");
    if (it == body.end())
        return held;
    if (!it->is_array())
        throw syncDataError();
    for (const auto& site : *it)
        if (site.is_string())
            held.insert(toQString(site));
    return held;
}

} // namespace

bool isWifiLikeAdapter(const QString& adapter) {
    static const QRegularExpression wifiLike(QStringLiteral("^(wlan|wifi|eth|ap|swlan|softap|rndis)"),
                                             QRegularExpression::CaseInsensitiveOption);
    return wifiLike.match(adapter).hasMatch();
}

bool hasWifiLikeNetwork(const QList<NetworkChoice>& privateNetworks) {
    for (const NetworkChoice& network : privateNetworks)
        if (isPrivateIPv4(network.address) && isWifiLikeAdapter(network.adapter))
            return true;
    return false;
}

// ---- Background session ----

BackgroundSession::BackgroundSession(ExchangeHandler handler, LinkRecord link, std::function<void()> onChange,
                                     SessionConnector connector, SessionLimits limits)
    : handler_(std::move(handler)), link_(std::move(link)), onChange_(std::move(onChange)),
      connector_(std::move(connector)), limits_(limits) {}

BackgroundSession::~BackgroundSession() = default;

SessionConnector BackgroundSession::connectWithFallbackConnector() {
    return [](LinkRecord link, std::function<bool()> stopRequested) {
        return connectWithFallback(std::move(link), std::move(stopRequested));
    };
}

void BackgroundSession::stop() {
    stop_ = true;
    if (connection_) {
        if (QSslSocket* socket = connection_->socket()) {
            socket->abort();
            socket->deleteLater();
        }
    }
}

QCoro::Task<void> BackgroundSession::run() {
    std::exception_ptr failure;
    try {
        auto conversing = converse();
        co_await conversing;
    } catch (...) {
        failure = std::current_exception();
    }
    connected_ = false;
    exchanging_ = false;
    if (std::unique_ptr<SyncConnection> connection = std::move(connection_)) {
        auto closing = connection->close();
        co_await closing;
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<bool> BackgroundSession::openSession() {
    auto connecting = connector_(link_, [this] { return stop_; });
    connection_ = co_await connecting;
    if (stop_)
        co_return false;
    connection_->send(Json{{"v", kProtocolVersion},
                           {"caps", capabilities()},
                           {"op", "sync"},
                           {"pair", link_.pair.toStdString()},
                           {"token", link_.token.toStdString()}});

    Json answer;
    try {
        auto answering = connection_->nextMessage(limits_.answerSeconds);
        answer = co_await answering;
    } catch (const SocketError& e) {
        qCInfo(lcSync, "no answer to the hello: %s", qUtf8Printable(e.message()));
        throw base::FormatError(kHandshakeLostText);
    }
    const std::string op = opOf(answer);
    if (op == "denied")
        throw RefusedError();
    if (op == "version" || !helloAcceptable(answer))
        throw base::FormatError(kVersionMismatchText);
    if (op != "ready")
        throw RefusedError();
    if (stop_ || !connection_)
        co_return false;

    connection_->setReady();
    connection_->attachPartsStore(std::make_shared<PartsStore>(*handler_.database, handler_.pair));
    connected_ = true;
    onChange_();
    co_return true;
}

QCoro::Task<std::optional<Json>> BackgroundSession::nextMessageUnlessStopped() {
    Json message;
    try {
        auto receiving = receive(*connection_, limits_.messageSeconds);
        message = co_await receiving;
    } catch (...) {
        if (stop_)
            co_return std::nullopt;
        throw;
    }
    if (stop_)
        co_return std::nullopt;
    co_return std::move(message);
}

QCoro::Task<BackgroundSession::ReplyTaken> BackgroundSession::takeReply(const Json& message) {
    auto body = message.find("body");
    if (body == message.end() || !body->is_object())
        throw syncDataError();
    if (auto focus = body->find("focus"); focus != body->end() && focus->is_string()) {
        auto focused = sendExchange(toQString(*focus));
        co_await focused;
        co_return ReplyTaken{true, false};
    }
    auto applying = guardedTransaction(
        handler_, [reply = *body, context = StepContext{handler_.pair}](db::Connection& c, const SyncStatus& st) {
            return applyReply(c, st, reply, context);
        });
    const std::optional<qint64> applied = co_await applying;
    ReplyTaken taken;
    const bool more = body->value("more", Json(false)) == true;
    taken.more = more && (applied || !body->contains("agreed"));
    held_ = heldOf(*body);
    if (applied) {
        if (!connection_ || connection_->closed())
            throw SocketError(kConnectionLostText);
        connection_->send(Json{{"op", "ack"}, {"revision", *applied}, {"chunkIndex", (*body)["chunkIndex"]}});
        taken.answered = true;
    }
    co_return taken;
}

void BackgroundSession::takeOtherMessage(const std::string& kind) {
    if (kind == "busy") {
        busy_ = true;
    } else if (kind == "done") {
        // the acknowledgement was recorded: the end check decides
    } else if (kind == "invalid") {
        throw syncDataError();
    } else {
        throw SocketError(kInterruptedText);
    }
}

void BackgroundSession::finishExchanging() {
    held_.clear();
    exchanging_ = false;
    onChange_();
}

QCoro::Task<void> BackgroundSession::converse() {
    auto opening = openSession();
    const bool open = co_await opening;
    if (!open)
        co_return;
    auto first = sendExchange(std::nullopt);
    co_await first;
    bool continueMark = false;

    while (!stop_) {
        auto receiving = nextMessageUnlessStopped();
        const std::optional<Json> message = co_await receiving;
        if (!message)
            break;
        const std::string kind = opOf(*message);
        if (kind == "wake")
            continue; // an exchange is always in flight here
        if (kind == "reply") {
            auto taking = takeReply(*message);
            const ReplyTaken taken = co_await taking;
            if (taken.more)
                continueMark = true;
            if (taken.answered)
                continue;
        } else {
            takeOtherMessage(kind);
        }

        // The end check.
        if (!continueMark || busy_ || stop_) {
            finishExchanging();
            break;
        }
        onChange_();
        if (stop_)
            break;
        auto next = sendExchange(std::nullopt);
        co_await next;
        continueMark = false;
    }
}

QCoro::Task<void> BackgroundSession::sendExchange(std::optional<QString> focus) {
    exchanging_ = true;
    busy_ = false;
    auto building = guardedTransaction(handler_, [focus, held = held_](db::Connection& c, const SyncStatus& st) {
        return buildRequest(c, st, focus, held);
    });
    Json request = co_await building;
    if (!connection_ || connection_->closed())
        throw SocketError(kConnectionLostText);
    auto sending = sendBody(*connection_, QStringLiteral("exchange"), std::move(request), limits_);
    co_await sending;
}

// ---- Task body ----

BackgroundSyncTask::BackgroundSyncTask(BackgroundTaskEnvironment environment) : environment_(std::move(environment)) {}

BackgroundSyncTask::~BackgroundSyncTask() = default;

void BackgroundSyncTask::stop() {
    if (session_)
        session_->stop();
}

QCoro::Task<bool> BackgroundSyncTask::run(QString taskName) {
    if (taskName != kExchangeTaskName) {
        outcome_ = QStringLiteral("not this program's task");
    } else {
        try {
            auto running = exchangeTask();
            co_await running;
        } catch (...) {
            base::logFailure(lcSync(), std::current_exception(), "background sync failed");
            outcome_ = QStringLiteral("failed: ") + describeFailure(std::current_exception());
        }
    }
    if (environment_.report)
        environment_.report(outcome_);
    co_return true;
}

QCoro::Task<void> BackgroundSyncTask::exchangeTask() {
    auto database = std::make_unique<db::Database>(environment_.databasePath);
    std::exception_ptr failure;
    try {
        auto reading = database->run([](db::Connection& c) {
            const SyncStatus status = readStatus(c);
            const auto rows =
                c.query(QStringLiteral("SELECT content FROM dx_buffer WHERE name=?"), {kForegroundRecord});
            Json foreground = Json::object();
            if (!rows.empty())
                foreground = parseJson(rows.front().at(0).toString().toUtf8());
            return std::make_pair(status, foreground);
        });
        const auto [status, foreground] = co_await reading;
        const qint64 pid = QCoreApplication::applicationPid();
        if (!status.enabled) {
            outcome_ = QStringLiteral("the link is not enabled");
        } else if (foreground.is_object() && foreground.contains("pid") && foreground["pid"].is_number_integer() &&
                   foreground["pid"].get<qint64>() == pid) {
            outcome_ = QStringLiteral("the program is in the foreground");
        } else {
            auto listing = readPrivateNetworks(*environment_.networkInterfaces);
            const QList<NetworkChoice> networks = co_await listing;
            if (!hasWifiLikeNetwork(networks)) {
                outcome_ = QStringLiteral("no Wi-Fi-like network");
            } else {
                auto loading = loadLink(*environment_.secureStore);
                const std::optional<LinkRecord> link = co_await loading;
                if (!link || !status.pair || link->pair != *status.pair) {
                    outcome_ = QStringLiteral("no link record of this pair");
                } else {
                    session_ = std::make_unique<BackgroundSession>(
                        makeHandler(*database, link->pair, {}, true), *link, [] {}, environment_.connector);
                    try {
                        auto running = session_->run();
                        co_await running;
                        outcome_ = QStringLiteral("session ended");
                    } catch (...) {
                        base::logFailure(lcSync(), std::current_exception(), "background session failed");
                        outcome_ = QStringLiteral("session failed: ") + describeFailure(std::current_exception());
                    }
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (session_) {
        session_->stop();
        session_.reset();
    }
    database->close();
    if (failure)
        std::rethrow_exception(failure);
}

void syncDispatcher(platform::BackgroundWorkScheduler& scheduler, BackgroundTaskEnvironment environment) {
    auto task = std::make_shared<BackgroundSyncTask>(std::move(environment));
    scheduler.executeTask([task](QString taskName) { return task->run(std::move(taskName)); },
                          [task] { task->stop(); });
}

} // namespace dx::sync
