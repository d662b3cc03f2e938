// A screen's action: busy while it runs, the failure's text kept or shown, a
// declined question runs nothing, and a screen that goes during a wait is
// not touched again.
#include "ui/screen_action.h"

#include "base/errors.h"
#include "test_support.h"

#include <QPromise>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace dx;

namespace {

// What the screen's callbacks saw; lives outside the screen, so it can be
// read after the screen has gone.
struct Seen {
    std::vector<bool> busyAtChange;
    int questions = 0;
    QStringList steps;
};

class Screen : public QObject {
public:
    // Keeps its failures as the error text.
    explicit Screen(Seen& seen) : seen_(seen), action(this, [this] { seen_.busyAtChange.push_back(action.busy()); }) {}
    // Shows its failures in the Message bar.
    Screen(Seen& seen, ui::MessageHub* messages)
        : seen_(seen), action(
                           this, [this] { seen_.busyAtChange.push_back(action.busy()); }, messages) {}

    Seen& seen_;
    ui::ScreenAction action;
};

QFuture<void> started(QPromise<void>& promise) {
    promise.start();
    return promise.future();
}

TEST(ScreenAction, BusyWhileTheBodyRunsThenOff) {
    Seen seen;
    Screen screen(seen);
    QPromise<void> work;
    auto future = started(work);
    auto running = screen.action.run([&](ui::ScreenAction& act) -> QCoro::Task<> {
        auto waiting = act.wait(future);
        co_await waiting;
        seen.steps << QStringLiteral("after");
    });
    EXPECT_TRUE(screen.action.busy());
    EXPECT_EQ(seen.busyAtChange, std::vector<bool>{true});

    // A second action while one runs is refused.
    bool secondRan = false;
    auto second = screen.action.run([&](ui::ScreenAction&) -> QCoro::Task<> {
        secondRan = true;
        co_return;
    });
    EXPECT_FALSE(test::awaitTask(second));
    EXPECT_FALSE(secondRan);

    work.finish();
    EXPECT_TRUE(test::awaitTask(running));
    EXPECT_FALSE(screen.action.busy());
    EXPECT_EQ(seen.busyAtChange, (std::vector<bool>{true, false}));
    EXPECT_EQ(seen.steps, QStringList{QStringLiteral("after")});
    EXPECT_TRUE(screen.action.errorText().isEmpty());
}

TEST(ScreenAction, AFailureIsKeptAsTheErrorTextAndClearedByTheNextAction) {
    Seen seen;
    Screen screen(seen);
    auto failing = screen.action.run([](ui::ScreenAction& act) -> QCoro::Task<> {
        auto waiting = act.wait(QtFuture::makeExceptionalFuture(
            std::make_exception_ptr(base::StateError(QStringLiteral("Không đọc được tệp.")))));
        co_await waiting;
    });
    EXPECT_FALSE(test::awaitTask(failing));
    EXPECT_FALSE(screen.action.busy());
    EXPECT_EQ(screen.action.errorText(), QStringLiteral("Không đọc được tệp."));
    EXPECT_EQ(seen.busyAtChange, (std::vector<bool>{true, false}));

    QString textAtStart;
    auto next = screen.action.run([&](ui::ScreenAction&) -> QCoro::Task<> {
        textAtStart = screen.action.errorText();
        co_return;
    });
    EXPECT_TRUE(test::awaitTask(next));
    EXPECT_TRUE(textAtStart.isEmpty());
    EXPECT_TRUE(screen.action.errorText().isEmpty());
}

TEST(ScreenAction, WithMessagesAFailureShowsInTheMessageBarInstead) {
    ui::MessageHub hub;
    QSignalSpy shown(&hub, &ui::MessageHub::shown);
    Seen seen;
    Screen screen(seen, &hub);
    auto failing = screen.action.run([](ui::ScreenAction&) -> QCoro::Task<> {
        throw base::StateError(QStringLiteral("Chưa lưu được."));
        co_return;
    });
    EXPECT_FALSE(test::awaitTask(failing));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0][0].toString(), QStringLiteral("Chưa lưu được."));
    EXPECT_TRUE(screen.action.errorText().isEmpty());
    EXPECT_FALSE(screen.action.busy());
}

TEST(ScreenAction, OnlyAConfirmedQuestionGoesOn) {
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        Seen seen;
        Screen screen(seen);
        auto running = screen.action.run([&](ui::ScreenAction& act) -> QCoro::Task<> {
            auto asking = act.confirm([&] { ++seen.questions; });
            const bool confirmed = co_await asking;
            if (!confirmed)
                co_return;
            seen.steps << QStringLiteral("ran");
        });
        ASSERT_TRUE(test::waitUntil([&] { return seen.questions == 1; }));
        test::settle(50);
        EXPECT_TRUE(seen.steps.isEmpty());
        EXPECT_TRUE(screen.action.busy());
        screen.action.answer(answer);
        EXPECT_TRUE(test::awaitTask(running));
        EXPECT_EQ(seen.steps, answer ? QStringList{QStringLiteral("ran")} : QStringList{});
        EXPECT_FALSE(screen.action.busy());
    }
}

// The screen goes while its action waits on work, on a question, or on work
// that then fails: the body ends at the wait, nothing of the screen is
// called, and nothing is shown.
TEST(ScreenAction, AScreenThatGoesDuringAWaitIsNotTouchedAgain) {
    enum class Wait { Work, Question, FailingWork };
    for (const Wait kind : {Wait::Work, Wait::Question, Wait::FailingWork}) {
        SCOPED_TRACE(int(kind));
        ui::MessageHub hub;
        QSignalSpy shown(&hub, &ui::MessageHub::shown);
        Seen seen;
        auto screen = std::make_unique<Screen>(seen, &hub);
        QPromise<void> work;
        auto future = started(work);
        auto running = screen->action.run([&seen, future, kind](ui::ScreenAction& act) -> QCoro::Task<> {
            if (kind == Wait::Question) {
                auto asking = act.confirm([&] { ++seen.questions; });
                co_await asking;
            } else {
                auto waiting = act.wait(future);
                co_await waiting;
            }
            seen.steps << QStringLiteral("after the wait");
        });
        ASSERT_TRUE(screen->action.busy());
        screen.reset();
        if (kind == Wait::FailingWork)
            work.setException(std::make_exception_ptr(base::StateError(QStringLiteral("Hỏng."))));
        work.finish();
        // Ended because its screen went, which is no failure of the action.
        EXPECT_EQ(test::awaitTask(running), kind != Wait::FailingWork);
        EXPECT_TRUE(seen.steps.isEmpty());
        EXPECT_EQ(seen.busyAtChange, std::vector<bool>{true});
        EXPECT_EQ(shown.size(), 0);
    }
}

} // namespace
