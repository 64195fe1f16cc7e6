#pragma once

// What one file gives, and the files of a directory decoded while the directory is still
// being read: in the order it gives them, each result held in its file's place until the
// file's turn in the sorted order comes.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velquor::exporting {

// What one file gave: its output bytes, or for CSV its column keys and cells.
struct Result {
    bool valid = false;
    QByteArray bytes;              ///< text or JSON Lines output; for CSV the file field
    std::vector<QByteArray> keys;  ///< CSV: each field's column key
    std::vector<QByteArray> cells; ///< CSV: each answer as a field
    QByteArray joined;             ///< CSV: the cells joined by commas
    QByteArray record;             ///< CSV: the row as the spool keeps it, when its decoder could place it

    /// The bytes it holds.
    qint64 size() const
    {
        qint64 n = bytes.size() + joined.size() + record.size();
        for (const QByteArray &cell : cells)
            n += cell.size();
        return n;
    }
};

// The files of one directory as it is read, for threads with nothing else to do. The thread
// that reads the directory publishes its names; decoding threads take them a group at a time
// and hold each result in its place; once the directory is read and sorted, each file's
// result is taken where it was made, and the files not decoded ahead are decoded then.
class Lookahead {
public:
    /// Results are made ahead while fewer than `budget` bytes of them wait; `published` is
    /// called when names are published.
    Lookahead(const QString &directory, qint64 budget, std::function<void()> published)
        : directory_(directory), budget_(budget), published_(std::move(published))
    {
    }

    const QString &directory() const { return directory_; }

    /// The reader's: names read, in the directory's order.
    void publish(const QStringList &names)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const QString &name : names) {
                if (count_ % kBlock == 0)
                    blocks_.push_back(std::make_unique<Block>());
                blocks_.back()->names[count_ % kBlock] = name;
                ++count_;
            }
            publishedCount_.store(count_);
        }
        if (published_)
            published_();
    }

    /// The reader's: the directory is read, and no more files are decoded ahead.
    void close()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_.store(true);
    }

    bool closed() const { return closed_.load(); }

    /// Whether a decoding thread would find a group to decode now.
    bool hasWork() const
    {
        return !closed_.load() && held_.load() < budget_ && (next_.load() + 1) * kGroup <= publishedCount_.load();
    }

    /// A decoding thread's: decodes whole groups of the files published, with `decode`
    /// (name to result), until none is left, the directory is read, or the budget is spent.
    template <typename Decode>
    void decode(Decode &&decodeFile)
    {
        while (hasWork()) {
            qint64 group = next_.load();
            do {
                if ((group + 1) * kGroup > publishedCount_.load())
                    return;
            } while (!next_.compare_exchange_weak(group, group + 1));
            Block *block;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                block = blocks_[std::size_t(group * kGroup / kBlock)].get();
            }
            const qint64 first = group * kGroup % kBlock;
            for (qint64 i = first; i < first + kGroup && !closed_.load(); ++i) {
                Held &held = block->held[i];
                int state = kFree;
                if (!held.state.compare_exchange_strong(state, kClaimed))
                    continue; // taken by its chunk, the directory being read
                held.result = decodeFile(block->names[i]);
                held_ += held.result.size();
                held.state.store(kReady);
            }
        }
    }

    /// The result of the file `read`th in the directory's order, into `result`, when it was
    /// decoded ahead, waiting while it is being decoded; false when it was not, and now will
    /// not be. Only once the directory is read.
    bool take(qsizetype read, Result &result)
    {
        if (read >= count_)
            return false;
        Held &held = blocks_[std::size_t(read / kBlock)]->held[read % kBlock];
        int state = kFree;
        if (held.state.compare_exchange_strong(state, kTaken))
            return false;
        while (state == kClaimed) {
            std::this_thread::yield(); // a thread is on that file now: one file's time at most
            state = held.state.load();
        }
        result = std::move(held.result);
        held.result = Result();
        held_ -= result.size();
        held.state.store(kTaken);
        return true;
    }

private:
    static constexpr qint64 kBlock = 256; ///< files held in one allocation
    static constexpr qint64 kGroup = 32;  ///< files a thread takes at once; kBlock holds whole groups
    enum : int { kFree, kClaimed, kReady, kTaken };
    struct Held {
        std::atomic<int> state{kFree};
        Result result;
    };
    struct Block {
        QString names[kBlock];
        Held held[kBlock];
    };

    const QString directory_;
    const qint64 budget_;
    const std::function<void()> published_;
    std::mutex mutex_; ///< guards `blocks_` while the directory is read
    std::vector<std::unique_ptr<Block>> blocks_;
    qint64 count_ = 0; ///< names published, the reader's
    std::atomic<qint64> publishedCount_{0};
    std::atomic<qint64> next_{0}; ///< the next group to decode
    std::atomic<qint64> held_{0}; ///< bytes of results waiting
    std::atomic<bool> closed_{false};
};

} // namespace velquor::exporting
