#pragma once

// The conversion core: a form-result file's bytes and the settings in, its result out. The
// window and the export are its two callers; neither is known here.

#include "decoder.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace velquor {

/// Files larger than this are refused before they are read: no form submission comes near it,
/// and reading a stray large binary would freeze the window.
inline constexpr std::int64_t kMaxFileBytes = 16 * 1024 * 1024;

inline constexpr const char *kInvalidFile = "This is not a valid file for conversion !"; ///< for a translation to find
inline const QString kInvalidFileMessage = QString::fromLatin1(kInvalidFile);

/// The letter case the settings put in force.
enum class LetterCase { Mixed, Upper, Lower };
/// A UTF-8 text in `letterCase` (Unicode rules beyond ASCII); mixed leaves it as it is.
QByteArray inCase(const QByteArray &text, LetterCase letterCase);

/// The settings a conversion composes its result with, at their defaults: the layout and the
/// letter case, two of those that last from one start to the next (the settings store keeps them).
struct RunSettings {
    bool AnswersOnly = false;                  ///< result text and layout of answers only
    LetterCase letterCase = LetterCase::Mixed; ///< of the rows and the result text
};

/// What an answer is beyond its text: most are text; a JSON body's null is an empty answer of
/// its own kind, which JSON Lines writes as null; a multipart body's file part is shown as its
/// name, type and size (`cv.pdf (application/pdf, 10 bytes)`), the text that is searched.
enum class AnswerKind : std::uint8_t { Text, Null, File };

/// One field of a form: its question (the name) and its answer (the value), UTF-8. The one
/// type every reader of a result takes: the columns, Copy, the report, the export.
struct Pair {
    QByteArray question;
    QByteArray answer;
    AnswerKind kind = AnswerKind::Text;
    bool operator==(const Pair &o) const { return question == o.question && answer == o.answer && kind == o.kind; }
};
using Pairs = std::vector<Pair>;

/// Why a file is no form result, or that it is one.
enum class ConversionStatus {
    Valid,
    NoFieldInFirst30, ///< the 30th character is ordinary and no field has begun
    BadEscape,        ///< `%` not followed by two hexadecimal digits
    CutEscape,        ///< `%` too close to the end
    NoField,          ///< not one literal `=`
    TooManyFields,    ///< more than kMaxFields fields
    TooDeep,          ///< a JSON body nested more than kMaxJsonDepth levels
    Refused,          ///< a multipart body past one of its limits, or a JSON body's names past theirs
};

/// How a body was written, told apart before it is read: a saved request body in the URL
/// form encoding (what every other file is read as), or a whole URL or a query string whose
/// part after `?` is one, or a JSON object.
enum class BodyKind { UrlEncoded, Url, QueryString, Json, Multipart };

/// A file part of a multipart body: what its field's answer stands for.
struct FilePart {
    int pair = 0;       ///< its field's place in the pair table
    QByteArray fileName; ///< UTF-8, as the part names it; empty when none was chosen
    QByteArray type;     ///< its Content-Type, empty when the part gives none
    qint64 size = 0;     ///< its bytes
    qsizetype begin = 0, end = 0; ///< where its bytes lie in the file
    bool operator==(const FilePart &o) const
    {
        return pair == o.pair && fileName == o.fileName && type == o.type && size == o.size && begin == o.begin &&
               end == o.end;
    }
};

/// The parts of a result a caller needs beyond the status and the pair table; each costs a
/// pass over the file, so a caller without a use for one leaves it out.
struct ConversionParts {
    bool rawText = true;    ///< RawText, for the unconverted view
    bool shownPairs = true; ///< shown, the pairs in the letter case in force
    bool resultText = true; ///< Resu
};

/// What converting a file gives: a value that owns all of it.
struct ConversionResult {
    ConversionStatus status = ConversionStatus::Valid;
    BodyKind kind = BodyKind::UrlEncoded;
    std::int64_t CharCount = 0; ///< characters the decoding read (an escape is one)
    int FieldCount = 0;         ///< fields of the file (name-ending `=`)
    Pairs pairs;                ///< the pair table: every field in file order, as decoded
    Pairs shown;                ///< the same in the letter case in force: the columns' rows
    std::vector<FilePart> files; ///< a multipart body's file parts, in the order of their fields
    QByteArray RawText;         ///< the file's lines joined without their line ends
    /// The result text: one CR LF ended line per field, in the layout and letter case in
    /// force. What Copy puts on the clipboard and Save as writes.
    QByteArray Resu;
    int questionWidth = 0; ///< characters of the longest question (Anal)
    int printColumn = 0;   ///< the answer column of the printed report

    bool valid() const { return status == ConversionStatus::Valid; }
    /// The message an invalid file is reported with; empty for a valid one.
    QString message() const { return valid() ? QString() : kInvalidFileMessage; }
    /// Why a file that could be read is refused, where a limit refused it ("more than 100,000
    /// fields"), for the command line to add to the message; empty otherwise.
    QString reason() const;
    QString refusal; ///< a multipart body's reason, when its limits refused it
};

/// Converts the bytes of one form-result file with `settings`: decodes them into the pair
/// table and composes the rows and the result text. Holds no state between calls and may run
/// on any number of threads at once.
ConversionResult convert(const QByteArray &bytes, const RunSettings &settings,
                         const ConversionParts &parts = {});
/// The same, for a caller done with `bytes`: unless the raw text is asked for, they are let go
/// once decoded, so that the pair table can take their memory.
ConversionResult convert(QByteArray &&bytes, const RunSettings &settings, const ConversionParts &parts = {});

/// The unconverted text of `bytes`, which `result` is the valid conversion of: what RawText
/// holds when it is asked for, for a caller that let the bytes go and reads them again to show
/// it. The file's lines joined; a multipart body's file parts named in place of their bytes.
QByteArray unconvertedText(const QByteArray &bytes, const ConversionResult &result);

/// The result text's lines of the fields `rows` of `result`, in that order, in the layout and
/// letter case of `settings`: what copying those rows gives. Rows it does not have are skipped.
QByteArray resultLines(const ConversionResult &result, const std::vector<int> &rows, const RunSettings &settings);

} // namespace velquor
