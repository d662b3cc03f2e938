/*
 * Records failures as one-line warnings made of place, optional activity, and cause. Both
 * logFailure overloads first drop user-facing failures, then build the cause and hand it to write.
 * The exception_ptr overloads rethrow to reach the exception and pass a std::exception on to the
 * reference overloads, so the rules for those live in one place.
 */
#include "base/log.h"

#include "base/errors.h"

#include <typeinfo>

#if defined(__GNUG__)
#include <cstdlib>
#include <cxxabi.h>
#endif

namespace dx::base {

Q_LOGGING_CATEGORY(lcBase, "dorvanex.base")

namespace {

QString typeName(const std::type_info& type) {
#if defined(__GNUG__)
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // __cxa_demangle allocates the name with malloc, so it is released with free. If demangling
    // fails, the raw type name is used instead.
    if (status == 0 && name) {
        QString out = QString::fromUtf8(name);
        std::free(name);
        return out;
    }
    std::free(name);
#endif
    return QString::fromUtf8(type.name());
}

// The path from lib/ on ("db/backup.cpp"): the machine's folders are nobody's business.
QString placeOf(const std::source_location& at) {
    QString file = QString::fromUtf8(at.file_name());
    // Backslashes are converted first so that the search for "/lib/" also works on Windows paths.
    // The last match counts, and a path without one is cut to its bare file name.
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype lib = file.lastIndexOf(QLatin1String("/lib/"));
    if (lib >= 0)
        file = file.mid(lib + 5);
    else
        file = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    return file + QLatin1Char(':') + QString::number(at.line());
}

void write(const QLoggingCategory& category, const QString& cause, const char* doing, const std::source_location& at) {
    if (!category.isWarningEnabled())
        return;
    QString line = placeOf(at) + QLatin1String(": ");
    if (doing && *doing)
        line += QString::fromUtf8(doing) + QLatin1String(": ");
    line += cause;
    // The line is passed as an argument to "%s", not as the format, because failure text may
    // itself contain percent signs.
    QMessageLogger(at.file_name(), int(at.line()), at.function_name(), category.categoryName())
        .warning(category, "%s", qUtf8Printable(line));
}

} // namespace

bool isUserFacing(const std::exception& failure) {
    return dynamic_cast<const FormatError*>(&failure) || dynamic_cast<const StateError*>(&failure);
}

bool isUserFacing(std::exception_ptr failure) {
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return isUserFacing(e);
    } catch (...) {
        return false;
    }
}

QString failureCause(const std::exception& failure) {
    // typeid on a reference to a polymorphic class gives the type actually thrown, so a derived
    // error is named as itself rather than as std::exception.
    return typeName(typeid(failure)) + QLatin1String(": ") + QString::fromUtf8(failure.what());
}

QString failureCause(std::exception_ptr failure) {
    if (!failure)
        return QStringLiteral("no failure");
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return failureCause(e);
    } catch (...) {
#if defined(__GNUG__)
        // This query works only while an exception is being handled, so it must stay inside the
        // catch block. A thrown int, for example, gives "unknown failure of type int".
        if (const std::type_info* type = abi::__cxa_current_exception_type())
            return QStringLiteral("unknown failure of type ") + typeName(*type);
#endif
        return QStringLiteral("unknown failure");
    }
}

void logFailure(const QLoggingCategory& category, const std::exception& failure, const char* doing,
                std::source_location at) {
    if (isUserFacing(failure))
        return;
    write(category, failureCause(failure), doing, at);
}

void logFailure(const QLoggingCategory& category, std::exception_ptr failure, const char* doing,
                std::source_location at) {
    // The null test comes first because isUserFacing answers false for an empty pointer, which
    // would otherwise be logged as "no failure".
    if (!failure || isUserFacing(failure))
        return;
    write(category, failureCause(failure), doing, at);
}

} // namespace dx::base
