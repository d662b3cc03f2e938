#pragma once
// What every form in the bottom sheet does when it saves: one save at a time
// (busy), the failure's text kept for the form to show, and nothing touched
// once the form has gone. Lives on the UI thread, inside its form's model.
#include "base/formatting.h"
#include "ui/log.h"

#include <QFuture>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <type_traits>

namespace dx::ui {

class FormSave {
public:
    bool busy() const { return busy_; }
    const QString& errorText() const { return errorText_; }

    // Sets busy and clears the text, awaits the write, then clears busy and
    // calls done (with the write's result, if it has one) or keeps the
    // failure's text. `changed` tells the form each time busy or the text
    // changes. Nothing happens after the wait once `form` is gone.
    template <class T, class Done>
    QCoro::Task<> run(QObject* form, std::function<void()> changed, QFuture<T> saving, Done done) {
        QPointer<QObject> alive(form);
        busy_ = true;
        errorText_.clear();
        changed();
        try {
            if constexpr (std::is_void_v<T>) {
                co_await saving;
                if (!alive)
                    co_return;
                busy_ = false;
                changed();
                done();
            } else {
                const T result = co_await saving;
                if (!alive)
                    co_return;
                busy_ = false;
                changed();
                done(result);
            }
        } catch (...) {
            if (!alive)
                co_return;
            errorText_ = base::errorText(std::current_exception(), lcUi());
            busy_ = false;
            changed();
        }
    }

private:
    bool busy_ = false;
    QString errorText_;
};

} // namespace dx::ui
