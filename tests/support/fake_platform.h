#pragma once
// Stand-ins for the system's file dialogs and share service: they answer
// what the test queued (cancel when nothing is queued) and record each call.
#include "platform/file_dialogs.h"

#include <QStringList>

#include <deque>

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

} // namespace dx::test
