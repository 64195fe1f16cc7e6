// libFuzzer target: the multipart reader on arbitrary bytes. It must not crash, must keep every
// part inside the body and in order, must give UTF-8 text only, must read a body alike twice,
// and a body cut short must keep the parts it still holds whole as the whole body reads them.
//
// The first byte steers: its low bit puts a first boundary line and the start of a disposition
// before the rest, so that the fuzzer spends its time past the framing; the rest of it picks
// where the body is cut. Each body is copied into a buffer of its own size, made for this input
// only, so that a read past its end is caught.

#include "multipart.h"
#include "textcodec.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace velquor;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool utf8(const QByteArray &text)
{
    return isValidUtf8(text.constData(), std::size_t(text.size()));
}

// Reads `bytes` from a buffer of exactly their size.
MultipartBody readExactly(const std::vector<char> &bytes)
{
    const std::vector<char> exact(bytes);
    return readMultipart(QByteArrayView(exact.data(), qsizetype(exact.size())));
}

void checkBody(const std::vector<char> &bytes, const MultipartBody &read)
{
    const auto size = qsizetype(bytes.size());
    const QByteArrayView body(bytes.data(), size);
    check(read.refusal.isEmpty() != read.fields.empty());
    check(looksMultipart(body) || read.refusal == "not a multipart body");
    qsizetype end = 0;
    for (const MultipartField &f : read.fields) {
        check(end <= f.bodyBegin && f.bodyBegin <= f.bodyEnd && f.bodyEnd <= size);
        end = f.bodyEnd;
        check(!f.isFile || f.size == f.bodyEnd - f.bodyBegin);
        check(utf8(f.name) && utf8(f.text) && utf8(f.fileName) && utf8(f.type) && utf8(f.note));
    }
    for (std::size_t i = 0; i + 1 < read.fields.size(); ++i)
        check(!read.fields[i].note.endsWith(" (incomplete)"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char kFraming[] = "--b\r\nContent-Disposition: form-data; name=";
    std::vector<char> bytes;
    if (data[0] & 1)
        bytes.assign(kFraming, kFraming + sizeof kFraming - 1);
    bytes.insert(bytes.end(), data + 1, data + size);

    const MultipartBody read = readExactly(bytes);
    checkBody(bytes, read);
    const MultipartBody again = readExactly(bytes);
    check(again.refusal == read.refusal && again.fields == read.fields);
    if (!read.refusal.isEmpty())
        return 0;

    const std::size_t cut = bytes.size() * (data[0] >> 1) / 128;
    const std::vector<char> prefix(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
    const MultipartBody shorter = readExactly(prefix);
    checkBody(prefix, shorter);
    check(shorter.refusal.isEmpty() || shorter.refusal == "not a multipart body");
    check(shorter.fields.size() <= read.fields.size());
    for (std::size_t i = 0; i + 1 < shorter.fields.size(); ++i) {
        const MultipartField &a = shorter.fields[i], &b = read.fields[i];
        check(a.bodyBegin == b.bodyBegin && a.bodyEnd == b.bodyEnd && a.isFile == b.isFile);
    }
    return 0;
}
