/*
 * Keeps the order and visibility of table columns per folder and turns them into a line-based text
 * and back. A folder line opens an entry and the column lines after it belong to that entry, so
 * parse() depends on their order, and serialized() writes them that way. The folder list runs from
 * last changed to longest unchanged; put() maintains that order, and both size limits rely on it
 * by cutting from the end.
 */
#include "columnlayout.h"

#include <QHash>
#include <algorithm>

namespace velquor {
namespace {

// The first line of a file of layouts: anything else is another program's file, or a later
// form of this one, and is left alone.
constexpr char kMagic[] = "velquor column layouts 1";
constexpr char kFolderTag[] = "folder ";
constexpr char kShownTag[] = "shown ";
constexpr char kHiddenTag[] = "hidden ";

// Names and keys are bytes of any kind: escaped so that a line and a space split nothing.
QByteArray escaped(QByteArrayView bytes)
{
    // Line feeds, spaces and percent signs are all encoded (a space becomes %20), so parse() can
    // split at raw line feeds and decode afterwards. Slashes stay as they are, which keeps paths
    // readable.
    return bytes.toByteArray().toPercentEncoding(QByteArrayLiteral("/"));
}

} // namespace

ColumnLayout ColumnLayout::mergedWith(const ColumnLayout &now) const
{
    QHash<QByteArray, int> present;
    for (const Column &column : now.columns)
        present.insert(column.key, 0);
    // For a column both layouts have, the place and hidden flag of `now` win; this layout only
    // adds columns. With f, qA, qB, m kept and m, f in `now`, the result is m, f, qA, qB.
    ColumnLayout merged = now;
    QByteArray after; // the last key of this layout met, empty before the first
    for (const Column &column : columns) {
        if (present.contains(column.key)) {
            after = column.key;
            continue;
        }
        auto at = merged.columns.begin();
        if (!after.isEmpty()) {
            at = std::find_if(merged.columns.begin(), merged.columns.end(),
                              [&](const Column &c) { return c.key == after; });
            if (at != merged.columns.end())
                ++at;
        }
        merged.columns.insert(at, column);
        // Marks the key as met, so a key repeated in this layout is not inserted twice.
        present.insert(column.key, 0);
        after = column.key;
    }
    return merged;
}

std::vector<int> ColumnLayout::order(const std::vector<QByteArray> &keys, std::vector<char> &hidden) const
{
    QHash<QByteArray, int> indexOf;
    for (std::size_t i = 0; i < keys.size(); ++i)
        indexOf.insert(keys[i], int(i));
    hidden.assign(keys.size(), 0);
    std::vector<char> placed(keys.size(), 0);
    std::vector<int> shown;
    shown.reserve(keys.size());
    for (const Column &column : columns) {
        const auto found = indexOf.constFind(column.key);
        // Keys the table lacks are skipped, and the first mention of a repeated key wins. A hidden
        // column still takes its place in the result: keys f, m, qA with a layout of qA, then f
        // hidden, give 2, 0, 1 and hidden 1, 0, 0.
        if (found == indexOf.constEnd() || placed[std::size_t(*found)])
            continue;
        placed[std::size_t(*found)] = 1;
        hidden[std::size_t(*found)] = column.hidden;
        shown.push_back(*found);
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!placed[i])
            shown.push_back(int(i));
    }
    return shown;
}

ColumnLayouts ColumnLayouts::parse(QByteArrayView bytes)
{
    ColumnLayouts none;
    if (bytes.size() > kMaxBytes)
        return none;
    ColumnLayouts layouts;
    QHash<QByteArray, int> seen;
    bool first = true;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            return none; // cut short: written by something that did not finish
        const QByteArrayView line = bytes.sliced(start, end - start);
        start = end + 1;
        if (first) {
            if (line != QByteArrayView(kMagic))
                return none;
            first = false;
            continue;
        }
        if (line.startsWith(kFolderTag)) {
            const QByteArray folder = QByteArray::fromPercentEncoding(line.sliced(qstrlen(kFolderTag)).toByteArray());
            // Compared after decoding, so two spellings of one folder count as a duplicate, which
            // rejects the whole text.
            if (folder.isEmpty() || seen.contains(folder))
                return none;
            seen.insert(folder, 0);
            layouts.folders_.push_back({folder, {}});
            continue;
        }
        const bool shown = line.startsWith(kShownTag);
        if ((!shown && !line.startsWith(kHiddenTag)) || layouts.folders_.empty())
            return none;
        const QByteArrayView key = line.sliced(qstrlen(shown ? kShownTag : kHiddenTag));
        if (key.isEmpty())
            return none;
        layouts.folders_.back().second.columns.push_back(
            {QByteArray::fromPercentEncoding(key.toByteArray()), !shown});
    }
    // Still set only when there was no line at all: empty input is no file of layouts.
    if (first)
        return none;
    if (layouts.folders_.size() > std::size_t(kFolders))
        layouts.folders_.resize(std::size_t(kFolders));
    return layouts;
}

QByteArray ColumnLayouts::serialized() const
{
    QByteArray bytes = QByteArray(kMagic) + '\n';
    for (const auto &[folder, layout] : folders_) {
        // Composed whole before it is added, so a folder is written with all its columns or not at
        // all.
        QByteArray entry = kFolderTag + escaped(folder) + '\n';
        for (const ColumnLayout::Column &column : layout.columns)
            entry += (column.hidden ? kHiddenTag : kShownTag) + escaped(column.key) + '\n';
        // The oldest folders are the ones left out when all would not fit.
        if (bytes.size() + entry.size() > kMaxBytes)
            break;
        bytes += entry;
    }
    return bytes;
}

// The pointer leads into the list itself, so a later put() can leave it dangling.
const ColumnLayout *ColumnLayouts::find(QByteArrayView folder) const
{
    for (const auto &[name, layout] : folders_) {
        if (name == folder)
            return &layout;
    }
    return nullptr;
}

void ColumnLayouts::put(const QByteArray &folder, ColumnLayout layout)
{
    // The old entry goes first, keeping each folder listed once; parse() would refuse a text that
    // names one twice.
    folders_.erase(std::remove_if(folders_.begin(), folders_.end(), [&](const auto &f) { return f.first == folder; }),
                   folders_.end());
    folders_.insert(folders_.begin(), {folder, std::move(layout)});
    if (folders_.size() > std::size_t(kFolders))
        folders_.resize(std::size_t(kFolders));
}

} // namespace velquor
