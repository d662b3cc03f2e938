#pragma once
// Stand-ins for the system's file dialogs, share service and printer: they
// answer what the test queued (cancel when nothing is queued) and record each
// call.
#include "platform/file_dialogs.h"
#include "platform/printing.h"

#include <QPromise>
#include <QStringList>

#include <qcoro/qcorofuture.h>

#include <deque>
#include <memory>
#include <stdexcept>

namespace dx::test {

class FakeFileDialogs : public platform::FileDialogs {
public:
    // What the next open or save dialog answers; none is a cancel.
    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    // "open:<extension>" and "save:<suggested name>:<extension>", in order.
    QStringList calls;

    QCoro::Task<std::optional<QString>> chooseOpenFile(QString extension) override {
        calls << QStringLiteral("open:") + extension;
        co_return next(openAnswers);
    }
    QCoro::Task<std::optional<QString>> chooseSaveFile(QString suggestedName, QString extension) override {
        calls << QStringLiteral("save:") + suggestedName + QLatin1Char(':') + extension;
        co_return next(saveAnswers);
    }

private:
    static std::optional<QString> next(std::deque<std::optional<QString>>& answers) {
        if (answers.empty())
            return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class FakeShareService : public platform::ShareService {
public:
    bool available = false;
    QStringList shared;
    QCoro::Task<bool> shareFile(QString path, QString mimeType, QString text) override {
        shared << path + QLatin1Char('|') + mimeType + QLatin1Char('|') + text;
        co_return available;
    }
};

// Pictures of pages are the real ones unless the test asks for failures; a
// print only records the job (and, while held, waits until released, as the
// system's dialog would while open).
class FakePrintService : public platform::PrintService {
public:
    // How many of the next renderings fail.
    int failingRenders = 0;
    // While set, a print waits for releasePrints().
    bool holdPrints = false;
    // "<job name>|<pages>" per print, in order.
    QStringList printed;
    // "<page index>@<dpi>" per rendering asked for, in order.
    QStringList rendered;

    QFuture<QImage> renderPage(platform::PagedDrawingPtr document, int pageIndex, double dpi) override {
        rendered << QString::number(pageIndex) + QLatin1Char('@') + QString::number(dpi);
        if (failingRenders > 0) {
            --failingRenders;
            QPromise<QImage> promise;
            promise.start();
            promise.setException(std::make_exception_ptr(std::runtime_error("render failed")));
            promise.finish();
            return promise.future();
        }
        return real_.renderPage(std::move(document), pageIndex, dpi);
    }

    QCoro::Task<> print(platform::PagedDrawingPtr document, QString jobName) override {
        printed << jobName + QLatin1Char('|') + QString::number(document ? document->pageCount() : 0);
        if (holdPrints) {
            auto held = std::make_shared<QPromise<void>>();
            held->start();
            held_.push_back(held);
            auto waiting = held->future();
            co_await waiting;
        }
    }

    void releasePrints() {
        for (auto& held : held_)
            held->finish();
        held_.clear();
    }

private:
    platform::QtPrintService real_;
    std::vector<std::shared_ptr<QPromise<void>>> held_;
};

} // namespace dx::test
