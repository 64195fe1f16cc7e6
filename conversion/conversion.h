#pragma once

#include "decoder.h"
#include "messagedialog.h"
#include "interfaces.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace velquor {

/// Flags hold -1 for true and 0 for false, as the settings store keeps them.
using Flag = std::int16_t;
inline constexpr Flag kTrue = -1;
inline constexpr Flag kFalse = 0;

/// Files larger than this are refused before they are read: no form submission comes near it,
/// and reading a stray large binary would freeze the window.
inline constexpr std::int64_t kMaxFileBytes = 16 * 1024 * 1024;

inline const QString kInvalidFileMessage = QStringLiteral("This is not a valid file for conversion !");

/// The letter case the settings put in force.
enum class LetterCase { Mixed, Upper, Lower };
LetterCase letterCaseOf(Flag upperCaseOnly, Flag lowerCaseOnly);
/// A UTF-8 text in `letterCase` (Unicode rules beyond ASCII); mixed leaves it as it is.
QByteArray inCase(const QByteArray &text, LetterCase letterCase);

/// True for a root directory, which already ends in its separator (`C:\`, `/`).
bool isRootPath(const QString &path);
/// `directory` and `name` joined with one separator.
QString joinPath(const QString &directory, const QString &name);

/// The decoding run and its working state: decodes the selected form-result file into the
/// pair table and composes the two columns and the result text. All texts are UTF-8.
/// The settings a run composes its result with, and the directory it leaves: four of the
/// settings that last from one start to the next, at their defaults.
struct RunSettings {
    Flag AnswersOnly = kFalse;   ///< result text and layout of answers only
    Flag UpperCaseOnly = kFalse; ///< letter case: upper
    Flag LowerCaseOnly = kFalse; ///< letter case: lower
    QString DirectoryDefault;    ///< directory of the last decoded file
};

class Conversion : public RunSettings {
public:
    Conversion(ViewCells &view, FileSource &file, MessageDialog &dialogs);

    /// Decodes the selected file and composes the views; reports an invalid file.
    /// Returns whether the run succeeded.
    bool ReadLines();
    /// Composes the columns and the result text from the pair table.
    void DisplayText();
    /// Empties the pair table and the working lists before a run.
    void clearPairs();

    /// Puts the letter case in force on the result text, as copying and saving do.
    void applyCaseToResult();
    /// The result text's line of each shown pair in `pairs`, in the layout and letter case in
    /// force: what copying those rows of the view gives.
    QByteArray resultLines(const std::vector<int> &pairs) const;

    // Pair table and working cells of the last run.
    QString FilePath;                     ///< full path of the file being decoded
    FileIdentity FileStamp;               ///< the identity FilePath had when it was read
    std::int64_t CharCount = 0;           ///< characters read by the decoding pass
    int FieldCount = 0;                   ///< fields of the file (name-ending `=`)
    QByteArray RawText;                   ///< the file's lines joined without line ends
    std::array<QByteArray, kMaxFields + 1> Questions; ///< field names, in file order
    std::array<QByteArray, kMaxFields + 1> Answers;   ///< field values, in file order
    DecodedItems List1;                   ///< the decoded item sequence, freed once paired
    std::vector<QByteArray> List2;        ///< padded question lengths, ascending by value
    std::vector<QByteArray> List3;        ///< padded answer lengths, ascending by value
    QByteArray Espace;  ///< padded length of the current question; after a run, the print column
    QByteArray Espace1; ///< padded length of the current answer
    QByteArray Anal;    ///< the largest padded question length
    QByteArray Resu;    ///< the result text, one CR LF ended line per shown pair
    // The display settings and the directory are those of RunSettings.
    /// Whether a run gives the view its rows and builds the result text; a reader of the pair
    /// table alone (the export of fields) turns it off.
    bool ComposesResult = true;
    /// Whether a run keeps the file's raw text for the unconverted view; a reader with no such
    /// view (the export) turns it off.
    bool KeepsRawText = true;

    /// Pairs that the columns, the result text and the report show.
    int shownPairs() const { return FieldCount; }
    /// The answer column of the printed report (largest question length + 20).
    int printColumn() const { return Espace.toInt(); }

private:
    void appendResultLine(QByteArray &out, int pair) const;
    bool decodeFile();
    bool pairItems();
    void invalidFile();

    ViewCells &view_;
    FileSource &file_;
    MessageDialog &dialogs_;
};

} // namespace velquor
