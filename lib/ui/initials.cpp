/*
 * Builds one or two upper-case letters from a name by cutting whole grapheme clusters from its
 * first and last words.
 */
#include "ui/initials.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace dx::ui {

namespace {

QString firstGrapheme(const QString& word) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    // An empty word has no boundary ahead and gives -1; the word is then returned as it is.
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? word.left(end) : word;
}

} // namespace

QString initialsOf(const QString& fullName) {
    // Unicode white space, as trimmed() also uses, not only ASCII.
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList parts = fullName.trimmed().split(spaces, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    QString letters;
    // A single word is first and last at once; it gives one letter.
    if (parts.size() >= 2)
        letters += firstGrapheme(parts.first());
    letters += firstGrapheme(parts.last());
    return letters.toUpper();
}

} // namespace dx::ui
