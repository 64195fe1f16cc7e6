/*
 * Turns names, fields and file parts into JSON Lines records, each built in one growing byte
 * buffer and handed back whole. jsonLine and jsonRemovedLine both begin with putName, which leaves
 * the object open, then add their own keys and the closing brace. The sizes worked out beforehand
 * are estimates: one too small costs a reallocation, not a wrong result.
 */
#include "formats.h"

#include "files.h"
#include "textcodec.h"

#include <algorithm>
#include <cstring>

namespace velquor {

namespace {

// Writes into a byte array through a pointer, growing it only when the room asked for is
// not there: a JSON line is many short pieces, and QByteArray's own append is a call each.
class Appender {
public:
    // At least 16 bytes, so that doubling in room() has something to double. at_ is set from out_,
    // which has to stay declared before it, since members are initialised in the order of
    // declaration.
    explicit Appender(qsizetype expected)
        : out_(std::max<qsizetype>(expected, 16), Qt::Uninitialized), at_(out_.data())
    {
    }

    void put(const char *data, qsizetype size)
    {
        room(size);
        std::memcpy(at_, data, std::size_t(size));
        at_ += size;
    }
    // N counts the literal's closing NUL, which is left out. An array without one would lose its
    // last character here and must go through the overload that takes a size.
    template <std::size_t N> void put(const char (&literal)[N]) { put(literal, qsizetype(N - 1)); }
    void put(char c)
    {
        room(1);
        *at_++ = c;
    }

    QByteArray take()
    {
        out_.truncate(at_ - out_.data());
        return std::move(out_);
    }

private:
    void room(qsizetype size)
    {
        // Taken before the resize, which may move the buffer and leave at_ pointing into the old
        // one. With 16 bytes, 10 used and 30 asked for, the new size is max(32, 40) = 40.
        const qsizetype used = at_ - out_.data();
        if (out_.size() - used >= size)
            return;
        out_.resize(std::max(out_.size() * 2, used + size));
        at_ = out_.data() + used;
    }

    QByteArray out_;
    char *at_;
};

void appendJsonString(Appender &out, const QByteArray &text)
{
    static const char hex[] = "0123456789abcdef";
    out.put('"');
    const char *const data = text.constData();
    const qsizetype size = text.size();
    qsizetype run = 0; // start of the characters not yet written
    for (qsizetype i = 0; i < size; ++i) {
        // Jumps to the next character to escape, or to size when none is left. For a"b it stops at
        // 1: a is written, then the escaped quote, run becomes 2, and b goes out after the loop.
        i = qsizetype(nextJsonEscape(data, std::size_t(i), std::size_t(size)));
        if (i == size)
            break;
        const auto u = static_cast<unsigned char>(data[i]);
        out.put(data + run, i - run);
        run = i + 1;
        switch (u) {
        case '"': out.put("\\\""); break;
        case '\\': out.put("\\\\"); break;
        case '\n': out.put("\\n"); break;
        case '\r': out.put("\\r"); break;
        case '\t': out.put("\\t"); break;
        default: {
            const char escape[] = {'\\', 'u', '0', '0', hex[u >> 4], hex[u & 0xF]};
            out.put(escape, qsizetype(sizeof escape));
        }
        }
    }
    out.put(data + run, size - run);
    out.put('"');
}

} // namespace

QByteArray jsonString(const QByteArray &text)
{
    Appender out(text.size() + 2);
    appendJsonString(out, text);
    return out.take();
}

std::optional<QByteArray> fileBytesOf(const QString &path, bool always)
{
    const QByteArray native = nativePath(path);
    if (!always && isValidUtf8(native.constData(), std::size_t(native.size())))
        return std::nullopt;
    return native.toBase64();
}

namespace {

// `{"label": ..., "file": ..., "file_bytes": ...` as `name` holds them.
void putName(Appender &line, const RecordName &name)
{
    if (name.label) {
        line.put("{\"label\": ");
        appendJsonString(line, *name.label);
        line.put(", \"file\": ");
    } else {
        line.put("{\"file\": ");
    }
    appendJsonString(line, name.file);
    if (name.fileBytes) {
        line.put(", \"file_bytes\": ");
        appendJsonString(line, *name.fileBytes);
    }
}

} // namespace

QByteArray jsonRemovedLine(const RecordName &name)
{
    Appender line(64 + name.file.size());
    putName(line, name);
    line.put(", \"removed\": true}\n");
    return line.take();
}

QByteArray jsonLine(const RecordName &name, const Pairs &fields, const std::vector<FilePart> &files,
                    const QByteArrayList &saved)
{
    const QByteArray &file = name.file;
    qsizetype size = 64 + file.size() + (name.label ? name.label->size() : 0) +
                     (name.fileBytes ? name.fileBytes->size() + 16 : 0);
    for (const Pair &field : fields)
        size += field.question.size() + field.answer.size() + 8;
    Appender line(size + size / 8);
    putName(line, name);
    line.put(", \"fields\": [");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        line.put(i ? ", [" : "[", i ? 3 : 1);
        appendJsonString(line, fields[i].question);
        line.put(", ");
        if (fields[i].kind == AnswerKind::Null)
            line.put("null", 4); // a JSON body's null stays one
        else
            appendJsonString(line, fields[i].answer);
        line.put(']');
    }
    line.put(']');
    if (!files.empty()) {
        line.put(", \"files\": [");
        for (std::size_t i = 0; i < files.size(); ++i) {
            const FilePart &part = files[i];
            if (i)
                line.put(", ");
            line.put("{\"field\": ");
            // An index outside the fields gives an empty name instead of a read past the end; a
            // negative one becomes huge in the cast and fails the same test.
            appendJsonString(line, std::size_t(part.pair) < fields.size() ? fields[std::size_t(part.pair)].question : QByteArray());
            line.put(", \"filename\": ");
            appendJsonString(line, part.fileName);
            line.put(", \"type\": ");
            appendJsonString(line, part.type);
            const QByteArray size = QByteArray::number(part.size);
            line.put(", \"size\": ");
            line.put(size.constData(), size.size());
            // The list may be shorter than files, or hold an empty path for a part: no "saved" key
            // is written then.
            if (qsizetype(i) < saved.size() && !saved[qsizetype(i)].isEmpty()) {
                line.put(", \"saved\": ");
                appendJsonString(line, saved[qsizetype(i)]);
            }
            line.put('}');
        }
        line.put(']');
    }
    line.put("}\n");
    return line.take();
}

} // namespace velquor
