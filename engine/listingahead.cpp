/*
 * Lets worker threads read a directory's files while another thread is still listing it. The
 * lister gathers names into batches of 256 and wakes the threads; a thread claims a batch under
 * the mutex, then works on its files without holding it. Ending the listing closes it, waits for
 * threads still inside a batch, and hands the outcomes over or, on failure, gives their bytes back
 * to the room. For a file passed over, take() answers null, so that it can be worked on in turn.
 */
#include "listingahead.h"

namespace velquor::engine::detail {

// Splits the place in the listing into batch and offset: place 600 is file 88 of batch 2. Null
// means the name never got into a batch, no thread claimed its batch (`made` is then empty), or
// the outcome was taken before, since the move leaves null behind.
Made ListedAhead::take(qsizetype sorted)
{
    const std::size_t place = listedAt[std::size_t(sorted)];
    const std::size_t batch = place / std::size_t(kBatchFiles);
    if (batch >= batches.size())
        return nullptr;
    std::vector<Made> &made = batches[batch]->made;
    const std::size_t k = place % std::size_t(kBatchFiles);
    return k < made.size() ? std::move(made[k]) : nullptr;
}

ListingAhead::ListingAhead(ByteRoom &room, qint64 budget, qint64 cap, std::function<void()> wake,
                           const std::atomic<bool> &closing)
    : room_(room), budget_(budget), cap_(cap), wake_(std::move(wake)), closing_(closing)
{
}

void ListingAhead::begin(const QString &directory)
{
    auto ahead = std::make_shared<ListedAhead>();
    ahead->directory = directory;
    pending_ = NameList();
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = std::move(ahead);
}

void ListingAhead::listed(QByteArrayView name)
{
    ListedAhead *const ahead = current_.get(); // set and cleared by this thread alone
    // At most `cap_` files: in a folder of a million small files, what each outcome holds
    // beside its bytes would add up.
    if (!ahead || ahead->full.load() || qint64(ahead->batches.size()) * ListedAhead::kBatchFiles >= cap_)
        return;
    pending_.append(name);
    // A remainder under 256 names never becomes a batch: of 600 names, the last 88 stay here until
    // begin() drops them.
    if (pending_.size() < ListedAhead::kBatchFiles)
        return;
    auto batch = std::make_unique<ListedAhead::Batch>();
    std::swap(batch->names, pending_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ahead->batches.push_back(std::move(batch));
    }
    // Called with `mutex_` released: a thread calling waiting() under the lock that the wake takes
    // could otherwise deadlock with this one.
    wake_();
}

std::shared_ptr<ListedAhead> ListingAhead::end(bool failed)
{
    std::shared_ptr<ListedAhead> ahead;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ahead = std::move(current_);
        if (!ahead)
            return nullptr;
        ahead->closed = true;
        // What a thread is making now is kept: the file it reads is counted in the room.
        idle_.wait(lock, [&] { return ahead->busy == 0; });
    }
    if (!failed)
        return ahead;
    // An outcome kept has just its size() counted, as workOn() settled it, so that much is given
    // back.
    for (const std::unique_ptr<ListedAhead::Batch> &batch : ahead->batches)
        for (Made &made : batch->made)
            if (made)
                room_.count(-made->size());
    return nullptr;
}

bool ListingAhead::waiting() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return current_ && !current_->closed && !current_->full.load() && current_->handedOut < current_->batches.size();
}

bool ListingAhead::workNext(CarryingWorker &worker, OpenDirectory &directory)
{
    std::shared_ptr<ListedAhead> ahead;
    ListedAhead::Batch *batch = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!current_ || current_->closed || current_->full.load() || current_->handedOut >= current_->batches.size())
            return false;
        ahead = current_;
        // Claimed and counted busy under one lock, so that end() cannot see `busy` at zero while a
        // batch is being handed out.
        batch = ahead->batches[ahead->handedOut++].get();
        ++ahead->busy;
    }
    workOn(worker, directory, *ahead, *batch);
    std::lock_guard<std::mutex> lock(mutex_);
    if (--ahead->busy == 0 && ahead->closed)
        idle_.notify_all();
    return true;
}

// Each file of `batch` kept in the batch, until the listing ends or the room ahead is taken:
// a file there is no room for is not read, and waits for its turn.
void ListingAhead::workOn(CarryingWorker &worker, OpenDirectory &directory, ListedAhead &ahead,
                          ListedAhead::Batch &batch)
{
    if (directory.path() != ahead.directory)
        directory = OpenDirectory(ahead.directory);
    batch.made.resize(std::size_t(batch.names.size()));
    for (qsizetype k = 0; k < batch.names.size(); ++k) {
        if (closing_.load() || ahead.full.load() || ahead.closed.load())
            return;
        qint64 admitted = 0;
        bool refused = false;
        Made outcome = worker.work(FileTask::inDirectory(directory, ahead.directory, batch.names[k]),
                                   [&](std::int64_t size) {
                                       const qint64 cost = ByteRoom::costOf(size);
                                       if (room_.tryTake(cost, budget_)) {
                                           admitted = cost;
                                           return true;
                                       }
                                       refused = true;
                                       return false;
                                   });
        if (refused) {
            // Stops the other threads between files, and listed() too; this file's place stays
            // null.
            ahead.full = true;
            return;
        }
        // The estimate gives way to the real size: a 1000-byte file takes 7096 at first, and if
        // its outcome holds 1500, -5596 is added.
        room_.count(outcome->size() - admitted);
        batch.made[std::size_t(k)] = std::move(outcome);
        ++made_;
    }
}

} // namespace velquor::engine::detail
