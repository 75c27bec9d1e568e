/*
 * Holds either a value or a DbError. Callers test ok() or the bool conversion before reading,
 * because value(), * and -> dereference the optional without checking.
 */
#pragma once
#include "platform/DbError.h"

#include <optional>
#include <utility>

// A value or an error. The core reports failures this way instead of throwing across its API.
template <class T> class [[nodiscard]] Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(DbError error) : m_error(std::move(error))
    {
        // An error given with number 0 is stored as Unexpected, so an error result never carries
        // 0.
        if (m_error.number == 0)
            m_error.number = DbErrorNumber::Unexpected;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const DbError& error() const { return m_error; }

    T& value() { return *m_value; }
    const T& value() const { return *m_value; }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }
    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    // With no value, the fallback is returned.
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

private:
    std::optional<T> m_value;
    DbError m_error;
};
