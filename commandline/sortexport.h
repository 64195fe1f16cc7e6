#pragma once

// The first pass of an export in the order of a question's answers: of each kept file, its
// answers to the question and a hash of its bytes, the keys alone held in memory, whatever
// the files hold; then the files' order, as the window's table sorts them.

#include "answertable.h"
#include "exportjob.h"
#include "pathsource.h"

#include <QCollator>
#include <QHash>
#include <QStringList>

namespace velquor::exporting {

/// The second pass's paths: the kept files in their sorted order, each one gone or no longer a
/// regular file since the first pass named as changed.
class SortedPaths : public engine::PathSource {
public:
    explicit SortedPaths(QStringList paths) : paths_(std::move(paths)) {}
    bool next(engine::SourcedPath &entry) override
    {
        if (next_ >= paths_.size())
            return false;
        entry = engine::SourcedPath();
        const QString &path = paths_[next_++];
        if (kindOf(path) == FileKind::Regular)
            entry.path = path;
        else
            entry.problem = path + kChangedDuringExport;
        return true;
    }
    bool single(QString &only) override
    {
        only = paths_.value(0);
        return paths_.size() == 1;
    }
    bool atHand() const override { return true; }

private:
    const QStringList paths_;
    qsizetype next_ = 0;
};

class SortKeySink : public ExportSink {
public:
    using ExportSink::ExportSink;

    /// Each kept file's hash, by its path, for the second pass to hold the files to.
    const QHash<QString, ContentHash> &hashed() const { return hashed_; }

    /// The kept files, by their answers to the question: numbers by value before text in the
    /// collation `LC_ALL`, `LC_COLLATE` or `LANG` names, caselessly, empty answers and then
    /// files without the question last either way, ties in the order the files came.
    QStringList sortedPaths(bool descending) const
    {
        std::vector<int> rows(std::size_t(keys_.rowCount()));
        for (int row = 0; row < keys_.rowCount(); ++row)
            rows[std::size_t(row)] = row;
        if (keys_.questionCount() > 0) {
            QCollator collator(collationLocale());
            collator.setCaseSensitivity(Qt::CaseInsensitive);
            rows = keys_.sorted(std::move(rows), AnswerTable::By::Question, 0, descending, collator);
        }
        QStringList paths;
        paths.reserve(qsizetype(rows.size()));
        for (const int row : rows)
            paths.append(keys_.name(row));
        return paths;
    }

protected:
    void write(ExportOutcome &outcome) override
    {
        if (!outcome.kept)
            return;
        keys_.addFile(outcome.path, 0, outcome.key);
        hashed_.insert(outcome.path, outcome.contents);
    }
    bool finishWriting() override { return true; }

private:
    AnswerTable keys_; ///< a row a kept file, its one column the question sorted by
    QHash<QString, ContentHash> hashed_;
};

} // namespace velquor::exporting
