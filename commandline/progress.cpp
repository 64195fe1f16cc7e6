/*
 * Builds the progress text for the caller to write, with shown_ telling whether a drawn line still
 * has to be cleared or ended.
 */
#include "progress.h"

namespace velquor {
namespace {
constexpr qint64 kFirstAfterMs = 1000;
constexpr qint64 kEveryMs = 200;
const QString kClearLine = QStringLiteral("\r\033[K");
} // namespace

QString ProgressLine::count(qint64 files)
{
    // Draws over the old line without clearing it, which relies on a count that never gets
    // shorter.
    return QStringLiteral("\rvelquor: %1 files exported").arg(files);
}

QString ProgressLine::progress(qint64 files, qint64 elapsedMs)
{
    // Drawn at 1000 ms, the line is next due at 1200; until then the text is empty.
    if (elapsedMs < kFirstAfterMs || (shown_ && elapsedMs - drawnAt_ < kEveryMs))
        return {};
    shown_ = true;
    drawnAt_ = elapsedMs;
    return count(files);
}

QString ProgressLine::problem(const QString &line)
{
    // The line is drawn again by the next update.
    const QString text = (shown_ ? kClearLine : QString()) + QStringLiteral("velquor: ") + line + QLatin1Char('\n');
    shown_ = false;
    drawnAt_ = 0;
    return text;
}

QString ProgressLine::finish(qint64 files)
{
    return shown_ ? count(files) + QLatin1Char('\n') : QString();
}

} // namespace velquor
