/*
 * Times plain ways of going through a folder of URL-encoded forms: an export to JSON Lines, a
 * separate timing of listing, reading and writing, and searches that collect the names of matching
 * files. Each run sorts the names first, then lets its threads claim chunks of them from a shared
 * atomic counter; a file passes through readAt and decodeFields, then on to appendForm or a
 * predicate. Results land in slots fixed by a name's position, so the output keeps the sorted
 * order whichever thread ends first. Files are opened against the descriptor of the DIR stream,
 * which must stay open until the threads are joined.
 */
#include "plainreader.h"

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <strings.h>
#include <unistd.h>

namespace velquor::bench {
namespace {

// Names handed to a thread at a time; a larger chunk touches the shared counter less often but
// spreads the work less evenly.
constexpr std::size_t kChunk = 32;

// The value of one hex digit in either case, or -1, which decodeFields uses to tell a real escape
// from a stray percent sign.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends `text` as a quoted JSON string. Bytes from 0x20 up, those of UTF-8 sequences included,
// pass through unchanged, save the quote and the backslash.
void appendJson(std::string &out, const std::string &text)
{
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// The fields of a form, each name and value decoded.
Fields decodeFields(const std::string &form)
{
    // "a=1&b=x%41+y" gives (a, 1) and (b, "xA y"). The first '=' ends a name and later ones belong
    // to the value, so "a=b=c" gives (a, "b=c"); an '&' met before any '=' stays in the name.
    Fields fields;
    std::string current;
    std::string question;
    bool inValue = false;
    for (std::size_t i = 0; i < form.size(); ++i) {
        const char c = form[i];
        if (c == '=' && !inValue) {
            question.swap(current);
            current.clear();
            inValue = true;
        } else if (c == '&' && inValue) {
            fields.emplace_back(std::move(question), std::move(current));
            // Both strings were moved from, which leaves their contents unspecified, so they are
            // emptied before reuse.
            question.clear();
            current.clear();
            // Both digits must lie inside the form and be hex; otherwise the '%' falls to the last
            // branch and is kept as it is.
            inValue = false;
        } else if (c == '%' && i + 2 < form.size() && hexValue(form[i + 1]) >= 0 && hexValue(form[i + 2]) >= 0) {
            // "%C3" gives 12 * 16 + 3 = 195, one byte; a character of several bytes is put
            // together by successive escapes.
            current += char(hexValue(form[i + 1]) * 16 + hexValue(form[i + 2]));
            i += 2;
        } else {
            current += c == '+' ? ' ' : c;
        }
    }
    // The last field has no '&' after it to close it. A trailing name without '=' is dropped,
    // while "a=" counts as a field with an empty value.
    if (inValue)
        fields.emplace_back(std::move(question), std::move(current));
    return fields;
}

// One form as a JSON line, or nothing when it holds no field.
void appendForm(std::string &out, const std::string &name, const std::string &form)
{
    const Fields fields = decodeFields(form);
    if (fields.empty())
        return;
    out += "{\"file\": ";
    appendJson(out, name);
    out += ", \"fields\": [";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Each field is a pair in an array, not a key of an object, so repeated questions all
        // survive and keep their order: [["a", "1"], ["a", "2"]].
        out += i ? ", [" : "[";
        appendJson(out, fields[i].first);
        out += ", ";
        appendJson(out, fields[i].second);
        out += ']';
    }
    out += "]}\n";
}

// The regular files of `dir` but hidden ones, sorted ignoring letter case.
std::vector<std::string> sortedNames(DIR *dir)
{
    std::vector<std::string> names;
    // The entry may be overwritten by the next readdir, so its name is copied at once.
    while (const dirent *entry = ::readdir(dir))
        if (entry->d_type == DT_REG && entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    std::sort(names.begin(), names.end(),
              [](const std::string &a, const std::string &b) { return ::strcasecmp(a.c_str(), b.c_str()) < 0; });
    return names;
}

// The file `name` of the directory `dirFd`, whole, into `form`; false when it cannot be opened.
bool readAt(int dirFd, const std::string &name, std::string &form)
{
    // Opening relative to the directory spares the kernel from resolving the folder's path again
    // for each file.
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The caller passes the same string for file after file, so the previous form must go first.
    form.clear();
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        form.append(buffer, std::size_t(n));
    ::close(fd);
    return true;
}

} // namespace

double plainReaderExport(const std::string &folder, int threads, const std::string &output)
{
    const auto start = std::chrono::steady_clock::now();
    DIR *const dir = ::opendir(folder.c_str());
    if (!dir)
        return -1;
    const std::vector<std::string> names = sortedNames(dir);
    const int dirFd = ::dirfd(dir);

    // Rounded up: 100 names make (100 + 31) / 32 = 4 chunks, the last of 4 names; no names make
    // none.
    const std::size_t chunks = (names.size() + kChunk - 1) / kChunk;
    std::vector<std::string> results(chunks);
    std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[chunks]);
    for (std::size_t i = 0; i < chunks; ++i)
        done[i] = false;
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            std::string form;
            // fetch_add gives each chunk to exactly one thread, so results[chunk] needs no lock. A
            // thread stops at its first number past the end.
            for (std::size_t chunk; (chunk = next.fetch_add(1)) < chunks;) {
                std::string &out = results[chunk];
                for (std::size_t k = chunk * kChunk; k < std::min(names.size(), (chunk + 1) * kChunk); ++k) {
                    if (!readAt(dirFd, names[k], form))
                        continue;
                    appendForm(out, folder + '/' + names[k], form);
                }
                // Pairs with the acquire load in the writing loop: once the flag is seen, the
                // whole text of the chunk is visible too.
                done[chunk].store(true, std::memory_order_release);
            }
        });
    // Written as the export writes: into a temporary beside the output, put on disk, then
    // renamed over it.
    const std::string temporary = output + ".plain-reader";
    std::FILE *const file = std::fopen(temporary.c_str(), "wb");
    bool ok = file != nullptr;
    // The calling thread writes chunks in index order while the workers go on; it reads nothing
    // itself, so at least one worker is needed for the flags to be set.
    for (std::size_t i = 0; i < chunks; ++i) {
        while (!done[i].load(std::memory_order_acquire))
            std::this_thread::yield();
        // Once `ok` is false nothing more is written, which also keeps a null `file` away from
        // fwrite, but the loop still waits for each chunk.
        ok = ok && std::fwrite(results[i].data(), 1, results[i].size(), file) == results[i].size();
        // Swapping with a temporary releases the chunk's memory now; clear() could keep the
        // capacity.
        std::string().swap(results[i]);
    }
    for (std::thread &worker : workers)
        worker.join();
    // fflush hands the stdio buffer to the kernel and fsync puts it on disk; both come before the
    // rename, so that the output's name never moves to data not yet synced.
    ok = file && ok && std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    // fclose stands before `ok` so that the file is closed even after an earlier failure.
    ok = file && std::fclose(file) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), output.c_str()) == 0;
    ::closedir(dir);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    return ok ? seconds.count() : -1;
}

PlainFloor plainReaderFloor(const std::string &folder, int threads, const std::string &output)
{
    // Its parts start at -1, so each early return reports failure through seconds().
    PlainFloor floor;
    DIR *const dir = ::opendir(folder.c_str());
    if (!dir)
        return floor;
    const std::vector<std::string> names = sortedNames(dir); // what the readers go through
    const int dirFd = ::dirfd(dir);
    const std::size_t chunks = (names.size() + kChunk - 1) / kChunk;
    std::vector<std::string> results(chunks);
    std::atomic<std::size_t> next{0};
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<bool> failed{false};
    using Clock = std::chrono::steady_clock;
    Clock::time_point start;
    // Each thread takes its own table before the clock starts: the floor is of the work, not
    // of the copying of a table.
    const auto begin = [&] {
        // Counts this thread as ready, then holds it until the clock has been started.
        ++ready;
        while (!go.load(std::memory_order_acquire))
            std::this_thread::yield();
    };
    std::vector<std::thread> readers;
    for (int t = 0; t < threads; ++t)
        readers.emplace_back([&] {
            // The private table is a copy, so `dirFd` remains valid in it. On failure the thread
            // carries on, as the starting thread waits for its count in `ready`.
            if (::unshare(CLONE_FILES) != 0)
                failed = true;
            std::string form;
            begin();
            for (std::size_t chunk; (chunk = next.fetch_add(1)) < chunks;) {
                std::string &out = results[chunk];
                for (std::size_t k = chunk * kChunk; k < std::min(names.size(), (chunk + 1) * kChunk); ++k)
                    if (readAt(dirFd, names[k], form))
                        appendForm(out, folder + '/' + names[k], form);
            }
        });
    double listing = -1;
    std::thread lister([&] {
        begin();
        // A stream of its own, since the first was already read to its end by sortedNames.
        DIR *const again = ::opendir(folder.c_str());
        if (!again) {
            failed = true;
            return;
        }
        const std::size_t listed = sortedNames(again).size();
        listing = std::chrono::duration<double>(Clock::now() - start).count();
        ::closedir(again);
        // A different count means the two listings disagree, so the timings would not describe the
        // same work. This read and write of `failed` loses no reader's flag: readers set it before
        // begin(), and `go` comes after all of them are ready.
        failed = failed || listed != names.size();
    });
    // The readers and the lister: 8 threads make 9 to wait for.
    while (ready.load() < threads + 1)
        std::this_thread::yield();
    // Set before the release store of `go`, so the lister sees it after its acquire load.
    start = Clock::now();
    go.store(true, std::memory_order_release);
    for (std::thread &reader : readers)
        reader.join();
    // Taken before the lister is joined, so a slower listing does not count as reading.
    const double reading = std::chrono::duration<double>(Clock::now() - start).count();
    lister.join();
    ::closedir(dir);
    if (failed)
        return floor;

    const Clock::time_point writeStart = Clock::now();
    const std::string temporary = output + ".plain-floor";
    std::FILE *const file = std::fopen(temporary.c_str(), "wb");
    bool ok = file != nullptr;
    for (const std::string &lines : results)
        ok = ok && std::fwrite(lines.data(), 1, lines.size(), file) == lines.size();
    ok = file && ok && std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    ok = file && std::fclose(file) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), output.c_str()) == 0;
    if (!ok)
        return floor;
    // Filled in together once the rename has succeeded, so a failed run never shows some of its
    // timings.
    floor.listing = listing;
    floor.reading = reading;
    floor.writing = std::chrono::duration<double>(Clock::now() - writeStart).count();
    return floor;
}

namespace {

// The names of `folder`'s regular files, listed, sorted and read as plainReaderExport reads
// them, for which `keep` holds of their decoded fields, in order. Seconds taken, or negative.
template <typename Keep>
double plainReaderKeep(const std::string &folder, int threads, std::vector<std::string> &found, Keep keep)
{
    const auto start = std::chrono::steady_clock::now();
    DIR *const dir = ::opendir(folder.c_str());
    if (!dir)
        return -1;
    const std::vector<std::string> names = sortedNames(dir);
    const int dirFd = ::dirfd(dir);
    // A char per name, not vector<bool>: packed bits would make threads writing neighbouring names
    // race on one byte. Files that cannot be opened keep 0.
    std::vector<char> matched(names.size(), 0);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            std::string form;
            const std::size_t chunks = (names.size() + kChunk - 1) / kChunk;
            // `keep` is one object called from all the threads at once, so it must not change
            // anything they share.
            for (std::size_t chunk; (chunk = next.fetch_add(1)) < chunks;)
                for (std::size_t k = chunk * kChunk; k < std::min(names.size(), (chunk + 1) * kChunk); ++k)
                    if (readAt(dirFd, names[k], form))
                        matched[k] = keep(decodeFields(form));
        });
    for (std::thread &worker : workers)
        worker.join();
    ::closedir(dir);
    // Cleared here, not at the start: when the folder cannot be opened `found` keeps what it held.
    found.clear();
    for (std::size_t k = 0; k < names.size(); ++k)
        if (matched[k])
            found.push_back(names[k]);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

double plainReaderMatch(const std::string &folder, int threads, const QString &text, std::vector<std::string> &found)
{
    // Capturing by reference is enough, as plainReaderKeep joins its threads before it returns.
    return plainReaderKeep(folder, threads, found, [&text](const Fields &fields) {
        for (const auto &[question, answer] : fields)
            for (const std::string *side : {&question, &answer})
                if (QString::fromUtf8(side->data(), qsizetype(side->size())).contains(text, Qt::CaseInsensitive))
                    return true;
        return false;
    });
}

double plainReaderWhere(const std::string &folder, int threads, const QString &question, const QString &text,
                        std::vector<std::string> &found)
{
    // Both conditions must hold for the same field: the question compared whole, the answer
    // searched for a part.
    return plainReaderKeep(folder, threads, found, [&](const Fields &fields) {
        for (const auto &[asked, answer] : fields)
            if (QString::fromUtf8(asked.data(), qsizetype(asked.size())).compare(question, Qt::CaseInsensitive) == 0 &&
                QString::fromUtf8(answer.data(), qsizetype(answer.size())).contains(text, Qt::CaseInsensitive))
                return true;
        return false;
    });
}

double plainReaderFilter(const std::string &folder, int threads, const std::string &needle,
                         std::vector<std::string> &found)
{
    // Takes the fields by value to lower them in place; the temporary from decodeFields is handed
    // over without a copy of its strings.
    return plainReaderKeep(folder, threads, found, [&needle](Fields fields) {
        for (auto &[question, answer] : fields)
            for (std::string *text : {&question, &answer}) {
                // The cast matters: tolower is undefined for negative values, which bytes above
                // 0x7F have where char is signed.
                for (char &c : *text)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
                // `needle` is compared as given, so a capital ASCII letter in it would match
                // nothing.
                if (text->find(needle) != std::string::npos)
                    return true;
            }
        return false;
    });
}

} // namespace velquor::bench
