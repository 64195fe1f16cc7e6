#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <utility>
#include <vector>

namespace velquor {

/// A table's columns as the user left them: in the order shown, each by its key (the file's
/// name, its time, or a question's bytes) and whether it is hidden.
struct ColumnLayout {
    struct Column {
        QByteArray key;
        bool hidden = false;
        bool operator==(const Column &other) const { return key == other.key && hidden == other.hidden; }
    };
    std::vector<Column> columns;
    bool operator==(const ColumnLayout &other) const { return columns == other.columns; }

    /// The keys of the columns before the questions'.
    static QByteArray nameKey() { return QByteArrayLiteral("f"); }
    static QByteArray modifiedKey() { return QByteArrayLiteral("m"); }
    /// The key of the question `question`: told apart byte for byte, as the columns are.
    static QByteArray questionKey(QByteArrayView question) { return 'q' + question.toByteArray(); }

    /// `now` (the columns a table has) with the columns of this layout that the table has not
    /// met yet kept, each after the column it followed: a choice made before every file was
    /// read is not lost by one made after.
    ColumnLayout mergedWith(const ColumnLayout &now) const;

    /// The places shown of a table's columns, whose keys are `keys` in the table's order: the
    /// columns this layout names in its order, then the others in the table's. `hidden` is
    /// set for each column this layout hides.
    std::vector<int> order(const std::vector<QByteArray> &keys, std::vector<char> &hidden) const;
};

/// The layouts of the tables of the last folders, the folder last changed first. Kept in a
/// file of its own: written whole, read whole, a broken or foreign file taken as none.
class ColumnLayouts {
public:
    /// Folders kept: the one changed after these drops the one changed longest ago.
    static constexpr int kFolders = 100;
    /// The most bytes a file of layouts holds: a larger one is not read, and folders are
    /// dropped, oldest first, until what is written fits.
    static constexpr qsizetype kMaxBytes = 1 << 20;

    /// The layouts a file's bytes hold; none when they are not a file of layouts, or broken.
    static ColumnLayouts parse(QByteArrayView bytes);
    /// The file's bytes, at most kMaxBytes.
    QByteArray serialized() const;

    /// The layout kept for `folder` (the file system's bytes of its path), or null.
    const ColumnLayout *find(QByteArrayView folder) const;
    /// Keeps `layout` for `folder`, first; the folder changed longest ago beyond kFolders goes.
    void put(const QByteArray &folder, ColumnLayout layout);
    int size() const { return int(folders_.size()); }

private:
    std::vector<std::pair<QByteArray, ColumnLayout>> folders_; ///< last changed first
};

} // namespace velquor
