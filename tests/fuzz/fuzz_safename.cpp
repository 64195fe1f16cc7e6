// libFuzzer target: a file name someone else chose, made safe to create. Whatever the bytes,
// the name made is one component that every system takes as it is: not empty, not `.` or
// `..`, UTF-8, no separator, control character or character Windows refuses, no dot or dash
// to begin with, no dot or space to end with, at most 200 bytes; and made safe again, it
// stays as it is.

#include "files.h"
#include "textcodec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace velquor;
    // A buffer of exactly the input's size, so that a read past its end is caught.
    const std::vector<char> exact(data, data + size);
    const QByteArray safe = safeFileName(QByteArrayView(exact.data(), qsizetype(exact.size())));
    check(!safe.isEmpty() && safe.size() <= 200 && safe != "." && safe != "..");
    check(isValidUtf8(safe.constData(), std::size_t(safe.size())));
    for (const char c : safe)
        check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F && !std::strchr("/\\\\<>:\"|?*", c));
    check(safe[0] != '.' && safe[0] != '-' && !safe.endsWith('.') && !safe.endsWith(' '));
    const QString text = QString::fromUtf8(safe);
    for (const QChar c : text)
        check(!(c.unicode() >= 0x80 && c.unicode() <= 0x9F) && !(c.unicode() >= 0x202A && c.unicode() <= 0x202E));
    check(safeFileName(safe) == safe);
    return 0;
}
