/*
 * One mutex and one condition variable carry a job to the threads and back. A lease waits its
 * turn, sets the task and raises the round; each thread runs the task once and counts itself out.
 * The lease ends when that count is zero.
 */
#include "crew.h"

#include "files.h"

#include <system_error>

namespace velquor::engine {

Crew::Crew(int threads)
{
    // Threads started before a failure stay in service; with none, a lease's task never runs.
    try {
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this, i] { serve(std::size_t(i)); });
    } catch (const std::system_error &) {
    }
}

Crew::~Crew()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !lent_; });
        closing_ = true;
    }
    changed_.notify_all();
    for (std::thread &thread : threads_)
        thread.join();
}

void Crew::serve(std::size_t self)
{
    useOwnDescriptorTable(); // the files a working thread opens are its own alone
    std::uint64_t served = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return closing_ || round_ != served; });
        if (closing_)
            return;
        served = round_;
        // Copied to run unlocked; the copy is gone before the next wait releases the mutex, so it
        // never outlives the lease.
        const std::function<void(std::size_t)> task = task_;
        lock.unlock();
        task(self);
        lock.lock();
        if (--running_ == 0)
            changed_.notify_all();
    }
}

CrewLease::CrewLease(Crew &crew, std::function<void(std::size_t)> task) : crew_(crew)
{
    {
        std::unique_lock<std::mutex> lock(crew_.mutex_);
        crew_.changed_.wait(lock, [this] { return !crew_.lent_; });
        crew_.lent_ = true;
        crew_.task_ = std::move(task);
        crew_.running_ = crew_.size();
        // A thread not yet waiting still sees round_ differ from its served.
        ++crew_.round_;
    }
    crew_.changed_.notify_all();
}

CrewLease::~CrewLease()
{
    {
        std::unique_lock<std::mutex> lock(crew_.mutex_);
        crew_.changed_.wait(lock, [this] { return crew_.running_ == 0; });
        crew_.lent_ = false;
        crew_.task_ = nullptr; // what it holds of the job goes with the job
    }
    crew_.changed_.notify_all();
}

} // namespace velquor::engine
