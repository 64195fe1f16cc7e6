#pragma once

// Threads that outlive one job: made once by a program that runs many jobs one after another
// (the window's searches, one a keystroke), and lent to each job in turn.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velquor::engine {

/// Threads made once and lent to one job at a time, for a program that runs many jobs one
/// after another (each keystroke of a filter): their number, their stacks and the allocator's
/// arenas they use stay the same however many jobs run. Each has a descriptor table of its own.
class Crew {
public:
    /// `threads` threads, or as many as the system gives.
    explicit Crew(int threads);
    /// Waits for the job it works for, then ends the threads.
    ~Crew();
    Crew(const Crew &) = delete;
    Crew &operator=(const Crew &) = delete;

    int size() const { return int(threads_.size()); }

private:
    friend class CrewLease;
    void serve(std::size_t self);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void(std::size_t)> task_; ///< what each thread runs for the job it is lent to
    std::uint64_t round_ = 0;              ///< jobs lent so far
    int running_ = 0;                      ///< threads still running the job's task
    bool lent_ = false;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

/// A crew lent to one job: each thread runs `task` with its number until the task returns;
/// the lease waits for them all when it ends. A second lease of the same crew waits until the
/// first has ended.
class CrewLease {
public:
    CrewLease(Crew &crew, std::function<void(std::size_t)> task);
    ~CrewLease();
    CrewLease(const CrewLease &) = delete;
    CrewLease &operator=(const CrewLease &) = delete;

private:
    Crew &crew_;
};

} // namespace velquor::engine
