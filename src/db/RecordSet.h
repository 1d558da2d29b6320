#pragma once
// An owner for a stored result: the handle storeResult gave is handed back
// with freeResult when the owner goes out of scope, on every way out of a
// handler. Read it with the connection layer's own operations on handle().
#include "db/Connection.h"

#include <utility>

namespace morvane {

class RecordSet {
public:
    RecordSet() = default;
    explicit RecordSet(int handle) : m_handle(handle) {}
    ~RecordSet() { freeResult(m_handle); }

    RecordSet(RecordSet &&other) noexcept : m_handle(std::exchange(other.m_handle, 0)) {}
    RecordSet &operator=(RecordSet &&other) noexcept
    {
        if (this != &other) {
            freeResult(m_handle);
            m_handle = std::exchange(other.m_handle, 0);
        }
        return *this;
    }
    RecordSet(const RecordSet &) = delete;
    RecordSet &operator=(const RecordSet &) = delete;

    // The rows of the statement that just ran on `connection`; owns no
    // handle when it gave none.
    static RecordSet store(int connection) { return RecordSet(storeResult(connection)); }

    // 0 when it owns none.
    int handle() const { return m_handle; }

private:
    int m_handle = 0;
};

} // namespace morvane
