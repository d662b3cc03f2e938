#pragma once
// The failure kinds that every layer raises. A FormatError carries a message
// meant for the user (Vietnamese texts throughout); a StateError says an
// operation was called in a state that forbids it. Everything else (SQL,
// file system, unexpected faults) is shown to the user as the generic text.
#include <QString>
#include <stdexcept>

namespace dx::base {

class UserFacingError : public std::runtime_error {
public:
    explicit UserFacingError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// Bad input or bad data; its message is shown as it stands.
class FormatError : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

// An operation refused in the present state; its message is shown as it stands.
class StateError : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

// A programming fault: a caller passed something no code path should pass.
// Not user-facing: errorText shows the generic text for it.
class ArgumentError : public std::invalid_argument {
public:
    explicit ArgumentError(const QString& message) : std::invalid_argument(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

} // namespace dx::base
