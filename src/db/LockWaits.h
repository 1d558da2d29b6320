#pragma once
// What a waiting statement waits for: the session holding the lock it wants,
// as the server reports it (a metadata lock in the process list's state, a
// row lock in InnoDB's lock-wait tables on MariaDB or performance_schema's on
// MySQL 8). Run on a SideConnection, so any thread may call it; it only
// reads, and the waiting statement's own connection is never touched.
#include "db/SideConnection.h"

#include <cstdint>

namespace morvane {

struct LockBlocker {
    enum Kind { None, RowLock, MetadataLock };
    Kind kind = None;
    // No lock table names the holder (a metadata lock without the
    // metadata_lock_info plugin): the oldest open transaction of another
    // session is named instead.
    bool inferred = false;
    std::uint64_t id = 0;
    Text user;
    Text host;
    Text command;                     // "Sleep" when it is idle
    std::int64_t seconds = 0;         // in its current command (idle time when Sleep)
    std::int64_t transactionAge = -1; // seconds since its transaction began; -1 when it has none
    Text statement;                   // what it runs now; empty when idle
};

// The process list's state of a statement waiting for a metadata lock.
constexpr const char *kMetadataLockState = "Waiting for table metadata lock";

LockBlocker findLockBlocker(SideConnection &connection, unsigned long waitingId,
                            const Text &waitingStatement);

} // namespace morvane
