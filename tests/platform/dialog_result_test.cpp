// Waiting for the system's dialogs: the answer arrives however the dialog
// closes, also when it deletes itself on closing.
#include "platform/dialog_result.h"
#include "platform/file_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace dx;

// Each dialog is answered from the event loop after the wait has begun.

namespace {

// The file dialog that is open now, once it is there.
QFileDialog* openFileDialog() {
    for (int i = 0; i < 200; ++i) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                return d;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return nullptr;
}

} // namespace

TEST(DialogResult, GivesHowTheDialogFinished) {
    for (const bool accept : {true, false}) {
        auto* dialog = new QDialog;
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QTimer::singleShot(0, dialog, [dialog, accept] { accept ? dialog->accept() : dialog->reject(); });
        auto waiting = platform::runDialog(dialog);
        EXPECT_EQ(QCoro::waitFor(waiting), accept ? QDialog::Accepted : QDialog::Rejected);
    }
}

TEST(DialogResult, ADialogThatGoesWithoutFinishingCountsAsRejected) {
    auto* dialog = new QDialog;
    QTimer::singleShot(0, dialog, [dialog] { delete dialog; });
    auto waiting = platform::runDialog(dialog);
    EXPECT_EQ(QCoro::waitFor(waiting), QDialog::Rejected);
}

TEST(DialogResult, TheSaveDialogGivesTheChosenPathOrNoneWhenCancelled) {
    QTemporaryDir dir;
    const QString target = dir.filePath("phieu.pdf");
    platform::QtFileDialogs dialogs;
    auto saving = dialogs.chooseSaveFile("Phieu-luong-an.pdf", "pdf");
    QFileDialog* dialog = openFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"*.pdf"});
    dialog->selectFile(target);
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_EQ(QCoro::waitFor(saving), std::optional<QString>(target));

    auto cancelled = dialogs.chooseSaveFile("Phieu-luong-an.pdf", "pdf");
    dialog = openFileDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    EXPECT_EQ(QCoro::waitFor(cancelled), std::nullopt);
}
