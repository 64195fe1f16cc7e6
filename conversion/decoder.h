#pragma once

#include <cstddef>
#include <cstdint>
#include <QByteArray>
#include <vector>

namespace velquor {

/// The decoded item sequence of a form-result file: every decoded byte in one buffer, and
/// where the literal separators stand. An escaped `=` or `&` is data and never a separator.
struct DecodedItems {
    /// Decoded bytes, the literal separators included.
    QByteArray bytes;
    /// Offsets in `bytes` of the separators, alternating: the `=` that ends a name, then the
    /// `&` that ends its value. Only the first `kRecordedSeparators` are kept.
    std::vector<std::size_t> separators;

    void clear();
};

/// Fields a file may hold, of any kind of body: a file with more is refused. Form readers on
/// servers stop at 1,000; a long survey passes 100.
inline constexpr int kMaxFields = 100000;
/// Separators enough to build every pair up to and including the one past the limit.
inline constexpr std::size_t kRecordedSeparators = 2 * (kMaxFields + 2);

enum class DecodeStatus {
    Ok,
    NoFieldInFirst30, ///< the 30th character read is ordinary and no field has begun
    BadEscape,        ///< `%` not followed by two hexadecimal digits
    CutEscape,        ///< `%` too close to the end of the file
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::Ok;
    std::int64_t charCount = 0; ///< characters read at the top of the loop (an escape is one)
    int fieldCount = 0;         ///< literal `=` that end a name
};

/// Which loop decodes: whole blocks by byte shuffles (only where the processor has SSSE3),
/// blocks of sixteen without them, or one character at a time throughout. All give the same
/// items, counts and status; the kernel table picks one (kernels.h).
enum class DecodePath { Shuffles, Blocks, ByteByByte };

/// Decodes the URL form encoding of `data` into `items` (which it clears first).
/// `+` becomes a space; `%0D` becomes one space, swallowing an escaped line feed right after it.
DecodeResult decodeForm(const char *data, std::size_t size, DecodedItems &items, DecodePath path);

/// The file's lines joined without their line ends (LF, CR LF or CR).
QByteArray joinLines(const QByteArray &text);

} // namespace velquor
