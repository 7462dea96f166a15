#pragma once

#include <QMutex>

#include <utility>

namespace platform {

// A function that tests may put in place of the system's, read and replaced under a lock so
// that a thread that reads it never sees it half-replaced.
template <typename Function>
class TestSeam final
{
public:
    void set(Function function)
    {
        QMutexLocker lock(&m_mutex);
        m_function = std::move(function);
    }

    // A copy of the current function (empty when none is set).
    Function get() const
    {
        QMutexLocker lock(&m_mutex);
        return m_function;
    }

private:
    mutable QMutex m_mutex;
    Function m_function;
};

} // namespace platform
