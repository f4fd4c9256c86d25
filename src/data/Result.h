/*
 * Status and Result carry the program's success-or-message convention: Status for operations
 * without a value, Result<T> for those that return one. status() turns a Result back into a
 * Status, so a caller can pass a failure up without its value.
 */
#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace velmora {

// The one error convention of the program: an operation either succeeds or carries a Czech message
// meant for the user. No exceptions cross layer boundaries.
class Status
{
public:
    // A default Status succeeds with an empty message; a failing one comes only from failure().
    Status() = default;
    static Status failure(QString message) { return Status(std::move(message)); }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString& message() const { return m_message; }

private:
    explicit Status(QString message) : m_failed(true), m_message(std::move(message)) {}
    bool m_failed = false;
    QString m_message;
};

template <typename T>
class Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    // Any Status given here yields a failed Result, a successful Status included, which then
    // carries an empty message.
    Result(Status failure) : m_message(failure.message()) {}
    static Result failure(QString message) { return Result(Status::failure(std::move(message))); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // value(), operator* and operator-> dereference the optional without checking, so call them
    // only after ok() is true.
    const T& value() const { return *m_value; }
    T& value() { return *m_value; }
    const T& operator*() const { return *m_value; }
    const T* operator->() const { return &*m_value; }
    T* operator->() { return &*m_value; }
    T& operator*() { return *m_value; }
    // Returns a copy of the value, or the fallback when there is none.
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    const QString& message() const { return m_message; }
    Status status() const { return ok() ? Status() : Status::failure(m_message); }

private:
    std::optional<T> m_value;
    QString m_message;
};

} // namespace velmora
