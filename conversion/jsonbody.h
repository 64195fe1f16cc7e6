#pragma once

// A form sent by a script as one JSON object: a field for each leaf, named by its path
// (`a.b[0]`), in the file's order. No recursion: the depth of a body is only a number here.

#include "conversion.h"

#include <QByteArrayView>

namespace velquor {

enum class JsonRead {
    NotJson,       ///< no single JSON object with only white space around it
    Read,
    TooDeep,       ///< more than kMaxJsonDepth levels of objects and arrays
    TooManyFields, ///< more than kMaxFields leaves
    NamesTooLong,  ///< the leaves' paths together longer than kMaxJsonNameBytes allows
};

inline constexpr int kMaxJsonDepth = 256;
/// The bytes all the leaves' paths may take together, for a body of `size` bytes: each leaf
/// repeats its path, so a long key over many leaves would make far more than the body holds.
inline constexpr qint64 kMaxJsonNameBytes(qint64 size) { return 4 * size + (qint64(1) << 20); }

/// Reads `body` (an optional byte-order mark, white space, one object, white space) into
/// `pairs`, one a leaf: a string unescaped and then read as UTF-8, or as Windows-1252 where it
/// is not; a number or a boolean as written; null an empty answer of the null kind; an empty
/// array or object an empty answer. A leaf's question is its path: a key as it is, after a
/// `.` below the top, or `["key"]` when it holds `.`, `[`, `]` or nothing; an array's items
/// `[0]`, `[1]`, …; a key given twice gives two fields.
JsonRead readJsonObject(QByteArrayView body, Pairs &pairs);

} // namespace velquor
