#pragma once

// What every format of the export shares: a file's outcome, the guard of the output's own
// file, the renderer a format writes a decoded file with, the worker that reads, decodes and
// renders on each thread, and the sink that tells the problems and the progress.

#include "answercount.h"
#include "attachments.h"
#include "conversion.h"
#include "csv.h"
#include "exportstate.h"
#include "export.h"
#include "files.h"
#include "folderjob.h"
#include "query.h"
#include "textcodec.h"

#include <QByteArray>
#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

namespace velquor::exporting {

// What a file gave the export: its output, or for CSV its row; a file that was not valid,
// or could not be read, is one of the problems.
struct ExportOutcome {
    /// What became of the file, for the exit status: a file that could not be opened or read
    /// fails an export that asks for some files; one read and found invalid does not.
    enum class Read {
        Valid,
        Invalid,
        Unreadable,
        Changed, ///< a sorted export's second pass found other bytes than its first, or none
    };
    Read read = Read::Valid;
    bool listed = false;  ///< found in a folder's listing, which was read then, whatever the file gave
    QStringList problems; ///< told before what the file gave
    bool kept = false; ///< a valid file that says what the query asks
    QByteArray bytes;
    std::vector<CsvRow> rows; ///< CSV: the file's row, when it is valid
    std::vector<FileAnswers> answers; ///< a count: what the file answers to each question counted
    QByteArrayList saved; ///< with attachments saved: the path each file part was written to, or empty
    bool unsaved = false; ///< a file part could not be written
    QString path;          ///< a sorted export's first pass: the file, as the second reads it
    Pairs key;             ///< the same: the file's answers to the question sorted by
    ContentHash contents;  ///< the same: a hash of the bytes read
    std::optional<StateEntry> seen; ///< an export kept from run to run: the file as this run saw it
    qint64 size() const
    {
        qint64 n = bytes.size();
        for (const CsvRow &row : rows)
            n += row.size();
        for (const FileAnswers &answer : answers)
            n += answer.size();
        for (const Pair &pair : key)
            n += pair.question.size() + pair.answer.size();
        return n;
    }
};

// The output's own file, which no file of the export may be, however it is named; any
// thread that reads it says so here.
struct OutputGuard {
    FileIdentity output;             ///< invalid when the export writes to standard output
    std::atomic<bool> read{false};   ///< a file read was the output
};

/// Renders a decoded file in one format.
class Renderer {
public:
    virtual ~Renderer() = default;
    /// Which parts of a result the format needs.
    virtual ConversionParts parts() const = 0;
    /// `converted`, a valid file read from `path`, as the format writes it, into `out`.
    virtual void render(const QString &path, const ConversionResult &converted, ExportOutcome &out) = 0;
    /// Whether a file that is not valid is named as a problem; a list of names passes it by.
    virtual bool reportsInvalid() const { return true; }
};

/// What a sorted export says of a file that changed or went between its two passes, after its path.
inline const QString kChangedDuringExport = QStringLiteral(": changed during the export");

/// An export in the order of a question's answers reads its files twice: first for their
/// answers to the question, the sort keys, with a hash of each file's bytes; then, in the
/// sorted order, for the output, a file taken only while it holds the bytes it held first.
struct SortPass {
    /// Second pass: each file's hash from the first; null in the first pass.
    const QHash<QString, ContentHash> *hashed = nullptr;
};

/// The first pass of a sorted export: of each file kept, its answers to the question.
class SortKeyRenderer : public Renderer {
public:
    explicit SortKeyRenderer(const QByteArray &question) : question_(question) {}
    ConversionParts parts() const override { return {false, false, false}; }
    void render(const QString &path, const ConversionResult &converted, ExportOutcome &out) override
    {
        out.path = path;
        for (const Pair &pair : converted.pairs)
            if (pair.question == question_)
                out.key.push_back(pair);
    }

private:
    const QByteArray &question_;
};

/// One thread's work: each file read, decoded by the core, and rendered in the export's
/// format by `renderer`.
class ExportWorker : public engine::Worker<ExportOutcome> {
public:
    /// Only the files that `matcher`, when given, finds are rendered; their file parts are
    /// saved in `attachments`, when given; `sort`, when given, says which pass of a sorted
    /// export this is.
    /// With a `state`, only the files added or changed since its last run are rendered.
    ExportWorker(const ExportOptions &options, OutputGuard &guard, std::unique_ptr<Renderer> renderer,
                 const Matcher *matcher, const OpenDirectory *attachments = nullptr, const SortPass *sort = nullptr,
                 const ExportState *state = nullptr)
        : guard_(guard), renderer_(std::move(renderer)), parts_(renderer_->parts()), matcher_(matcher),
          chosen_(options.fields.isEmpty() ? nullptr : &options.fields), attachments_(attachments), sort_(sort),
          newerThanNs_(options.newerThanNs), state_(state)
    {
        settings_.AnswersOnly = options.answersOnly;
        settings_.letterCase = options.letterCase;
    }

    ExportOutcome work(const engine::FileTask &task, const ReadAdmission &admit) override
    {
        ExportOutcome out;
        out.listed = task.directory != nullptr;
        QByteArray bytes;
        FileIdentity identity;
        const QString &path = task.path;
        // An older file is passed by unread; one that cannot be looked at is read, to say why.
        // One written between the look and the read is newer than FILE still: a run with a
        // later FILE takes it.
        if (newerThanNs_ && path != kStandardInputPath) {
            const FileIdentity now = identityOf(path);
            if (now.isValid() && now.modifiedNs <= *newerThanNs_)
                return out;
        }
        // A file whose identity and status change time are the last run's is untouched since:
        // it is not read again.
        const std::optional<StateEntry> last =
            state_ && path != kStandardInputPath ? state_->last(path) : std::nullopt;
        if (last) {
            const FileIdentity now = identityOf(path);
            if (now.isValid() && now.isUntouched(last->identity)) {
                out.seen = *last;
                return out;
            }
        }
        int error = 0;
        const ReadStatus status = task.read(kMaxFileBytes, bytes, identity, admit, &error);
        if (state_ && status == ReadStatus::Ok && identity.isSameFile(state_->identity()))
            return out; // the state itself, kept in a folder it exports
        if (state_ && path != kStandardInputPath) {
            if (status != ReadStatus::Ok) {
                if (last)
                    out.seen = *last; // not read now: neither changed nor gone, as far as is known
            } else {
                out.seen = StateEntry{path, identity, state_->hashOf(bytes), last ? last->place : -1, false};
                // Touched, or renamed onto, but holding the bytes it held.
                if (last && last->contents == out.seen->contents)
                    return out;
            }
        }
        if (sort_ && sort_->hashed) {
            // Gone, or another file than the one sorted: its place in the order is not its own.
            const auto hashed = sort_->hashed->constFind(path);
            if (status != ReadStatus::Ok || hashed == sort_->hashed->cend() || *hashed != hashOf(bytes)) {
                out.read = ExportOutcome::Read::Changed;
                out.problems.append(path + kChangedDuringExport);
                return out;
            }
        } else if (sort_ && path == kStandardInputPath) {
            // A list may name it where the command line could not: it cannot be read again.
            out.read = ExportOutcome::Read::Unreadable;
            out.problems.append(path + QStringLiteral(": --sort reads the files twice, and standard input can be read once"));
            return out;
        } else if (sort_ && status == ReadStatus::Ok) {
            out.contents = hashOf(bytes);
        }
        if (status == ReadStatus::CannotOpen) {
            // Named with the system's reason in every format, as cat names it: it may be a
            // form that this user may not read, not one that is invalid.
            out.read = ExportOutcome::Read::Unreadable;
            out.problems.append(path + QStringLiteral(": ") + errorText(error));
            return out;
        }
        if (status != ReadStatus::Ok) {
            out.read = ExportOutcome::Read::Invalid; // no regular file, or too large
            if (renderer_->reportsInvalid())
                out.problems.append(path + QStringLiteral(": ") + kInvalidFileMessage);
            return out;
        }
        if (identity.isSameFile(guard_.output))
            guard_.read = true;
        // In mixed case the rows are the pair table itself: it is handed over, not copied.
        const bool mixed = settings_.letterCase == LetterCase::Mixed && parts_.shownPairs;
        ConversionParts parts = parts_;
        parts.shownPairs = parts_.shownPairs && !mixed;
        parts.resultText = parts_.resultText && !chosen_; // made of the chosen rows alone
        // The file parts' bytes are the file's: kept beside the result when they are saved.
        ConversionResult converted =
            attachments_ ? convert(std::as_const(bytes), settings_, parts) : convert(std::move(bytes), settings_, parts);
        if (!converted.valid()) {
            out.read = ExportOutcome::Read::Invalid;
            // The window's message, and where a limit refused the file, which one.
            const QString reason = converted.reason();
            if (renderer_->reportsInvalid())
                out.problems.append(path + QStringLiteral(": ") + kInvalidFileMessage +
                                    (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')')));
        } else if (!matcher_ || matcher_->matches(converted.pairs)) {
            out.kept = true;
            if (attachments_ && !converted.files.empty()) {
                SavedParts saved = saveFileParts(*attachments_, path, bytes, converted.files);
                out.saved = std::move(saved.paths);
                out.unsaved = !saved.problems.isEmpty();
                out.problems += saved.problems;
            }
            if (chosen_)
                keepChosen(converted, mixed, out.saved);
            else if (mixed)
                converted.shown = std::move(converted.pairs);
            renderer_->render(path, converted, out);
        }
        return out;
    }

private:
    // Leaves the rows of the chosen questions alone, in their order: the pairs as decoded and
    // as shown, the result text as copying those rows gives it, and the file parts of those
    // rows, each with what was saved of it, renumbered by the rows' new places.
    void keepChosen(ConversionResult &converted, bool mixed, QByteArrayList &saved) const
    {
        const std::vector<int> rows = chosen_->rowsOf(converted.pairs);
        if (!converted.files.empty()) {
            std::vector<int> partOf(converted.pairs.size(), -1);
            for (std::size_t f = 0; f < converted.files.size(); ++f)
                partOf[std::size_t(converted.files[f].pair)] = int(f);
            std::vector<FilePart> files;
            QByteArrayList savedKept;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const int f = partOf[std::size_t(rows[i])];
                if (f < 0)
                    continue;
                files.push_back(converted.files[std::size_t(f)]);
                files.back().pair = int(i);
                if (f < saved.size())
                    savedKept.append(saved[f]);
            }
            converted.files = std::move(files);
            if (!saved.isEmpty())
                saved = std::move(savedKept);
        }
        if (parts_.resultText)
            converted.Resu = resultLines(converted, rows, settings_);
        if (!parts_.shownPairs)
            return;
        Pairs decoded, shown;
        decoded.reserve(rows.size());
        shown.reserve(mixed ? 0 : rows.size());
        for (const int row : rows) {
            decoded.push_back(converted.pairs[std::size_t(row)]);
            if (!mixed)
                shown.push_back(converted.shown[std::size_t(row)]);
        }
        converted.shown = mixed ? decoded : std::move(shown); // in mixed case they share their texts
        converted.pairs = std::move(decoded);
    }

    OutputGuard &guard_;
    std::unique_ptr<Renderer> renderer_;
    const ConversionParts parts_;
    const Matcher *const matcher_;
    const FieldChoice *const chosen_; ///< the questions written, when some are chosen
    const OpenDirectory *const attachments_; ///< where file parts are saved, when they are
    const SortPass *const sort_;
    const std::optional<std::int64_t> newerThanNs_; ///< only files modified after it are exported
    const ExportState *const state_; ///< what the last run saw, when the export keeps a state
    RunSettings settings_;
};

/// Takes each file's outcome in the order of the files: tells its problems and the progress,
/// and has the format write the rest. Once a file read is the output, it stops the export.
class ExportSink : public engine::Sink<ExportOutcome> {
public:
    ExportSink(const ExportReport &report, const OutputGuard &guard) : report_(report), guard_(guard) {}

    bool take(ExportOutcome &outcome) override
    {
        for (const QString &problem : std::as_const(outcome.problems))
            report_.problem(problem);
        if (state_ && outcome.seen)
            state_->seen(std::move(*outcome.seen));
        anyInvalid_ = anyInvalid_ || outcome.read == ExportOutcome::Read::Invalid;
        anyUnreadable_ = anyUnreadable_ || outcome.read == ExportOutcome::Read::Unreadable;
        anyUnsaved_ = anyUnsaved_ || outcome.unsaved;
        anyChanged_ = anyChanged_ || outcome.read == ExportOutcome::Read::Changed;
        if (!anyRead_.load(std::memory_order_relaxed) &&
            (outcome.listed || outcome.read != ExportOutcome::Read::Unreadable))
            anyRead_ = true;
        kept_ += outcome.kept ? 1 : 0;
        write(outcome);
        ++files_;
        if (report_.progress && files_ - lastProgress_ >= 256) {
            lastProgress_ = files_;
            report_.progress(files_);
        }
        return !guard_.read;
    }

    /// A path, a folder or an entry of the list that could not be read.
    bool problem(const QString &problem) override
    {
        report_.problem(problem);
        // A file a sorted export found gone in its second pass was read in its first: it
        // changed, it is no path that could not be read.
        if (problem.endsWith(kChangedDuringExport))
            anyChanged_ = true;
        else
            anyUnreadable_ = true;
        return true;
    }

    /// Records each file seen in `state`, which outlives the sink.
    void keepIn(ExportState *state) { state_ = state; }
    /// Writes what the format holds back to the end; false when it could not.
    bool finish()
    {
        if (report_.progress)
            report_.progress(files_);
        return finishWriting();
    }

    /// A file was read and found invalid: no form, no regular file, or too large.
    bool anyInvalid() const { return anyInvalid_; }
    /// A path, a folder, an entry of the list or a file could not be read.
    bool anyUnreadable() const { return anyUnreadable_; }
    /// A sorted export's file changed or went between its two passes.
    bool anyChanged() const { return anyChanged_; }
    /// Takes on what the first pass of a sorted export met: its problems are the export's.
    void carry(const ExportSink &first)
    {
        anyInvalid_ = anyInvalid_ || first.anyInvalid_;
        anyUnreadable_ = anyUnreadable_ || first.anyUnreadable_;
        if (first.anyRead())
            anyRead_ = true;
    }
    /// Whether a file was read, or met in a folder's listing, however little it held; a
    /// folder that lists no file reaches no sink, and is for whoever hands the paths out to see.
    bool anyRead() const { return anyRead_.load(std::memory_order_relaxed); }
    /// A file part of a kept file could not be saved.
    bool anyUnsaved() const { return anyUnsaved_; }
    /// The files kept: valid, and saying what the query asks.
    qint64 kept() const { return kept_; }
    /// Why the scratch file the format keeps rows in failed, when it did: the temporary
    /// folder, not the output, is to blame.
    virtual QString scratchError() const { return {}; }
    /// The most bytes the format held in memory at once, waiting to be written.
    virtual qint64 peakHeld() const { return 0; }

protected:
    virtual void write(ExportOutcome &outcome) = 0;
    virtual bool finishWriting() = 0;

private:
    const ExportReport &report_;
    const OutputGuard &guard_;
    ExportState *state_ = nullptr;
    qint64 files_ = 0;
    qint64 kept_ = 0;
    qint64 lastProgress_ = 0;
    bool anyInvalid_ = false;
    bool anyUnreadable_ = false;
    bool anyUnsaved_ = false;
    bool anyChanged_ = false;
    std::atomic<bool> anyRead_{false}; ///< also looked at by whoever hands the paths out
};

} // namespace velquor::exporting
