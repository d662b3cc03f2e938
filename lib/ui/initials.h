#pragma once
// The letters an Initials avatar shows for a worker's full name.
#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace dx::ui {

// The first character of the first word (when there are two or more words)
// and of the last word, upper-cased. A character is a whole grapheme cluster,
// so a letter keeps its accents even when they are separate code points.
// A name that is blank after trimming gives an empty text.
QString initialsOf(const QString& fullName);

// initialsOf as QML sees it: Initials.of(name).
class InitialsQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Initials)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString of(const QString& fullName) const { return initialsOf(fullName); }
};

} // namespace dx::ui
