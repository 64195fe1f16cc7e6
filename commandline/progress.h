#pragma once

#include <QString>
#include <QtGlobal>

namespace velquor {

/// The progress line of an export on a terminal: shown once the export has taken a second,
/// redrawn at most five times a second, cleared before a problem is written, and ended with
/// the final count. Each call gives the text to write to the error stream.
class ProgressLine {
public:
    QString progress(qint64 files, qint64 elapsedMs);
    QString problem(const QString &line);
    QString finish(qint64 files);

private:
    static QString count(qint64 files);

    bool shown_ = false;
    qint64 drawnAt_ = 0;
};

} // namespace velquor
