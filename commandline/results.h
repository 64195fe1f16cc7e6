#pragma once

// What decoding one file gives, and where a file decoded ahead of its turn waits.

#include <QByteArray>
#include <atomic>
#include <cstddef>
#include <vector>

namespace velquor::exporting {

// What one file gave: its output bytes, or for CSV its column keys and cells.
struct Result {
    bool valid = false;
    QByteArray bytes;                  ///< text or JSON Lines output; for CSV the file field
    std::vector<QByteArray> keys;      ///< CSV: each field's column key
    std::vector<QByteArray> cells;     ///< CSV: each answer as a field
    QByteArray joined;                 ///< CSV: the cells joined by commas
};

// A file decoded while its directory was still being read, before its turn came: the one
// thread that takes it first (free -> taken) decodes it, and its result waits here (ready).
struct HeldFile {
    enum State { Free, Taken, Ready };
    std::atomic<int> state{Free};
    Result result;
    std::size_t maker = 0; ///< the thread that decoded it, and frees what it made

    /// Takes the file to decode; false when another thread has.
    bool take()
    {
        int free = Free;
        return state.compare_exchange_strong(free, Taken);
    }
};

} // namespace velquor::exporting
