/*
 * Flattens one JSON object into question and answer pairs. A loop takes one token at a time, with
 * a stack of open containers and the state in `want_` deciding what may come next. Keys and array
 * indexes cut the shared `path_` back to their container's base and append their own step, so a
 * leaf just copies the path as it stands. A refusal at any token ends the loop with its status,
 * and pairs gathered until then are dropped.
 */
#include "jsonbody.h"

#include "decoder.h"
#include "textcodec.h"

#include <cstring>
#include <vector>

namespace velquor {
namespace {

// Exactly JSON's four; std::isspace would also accept vertical tab and form feed.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Good for one read() only. It holds pointers into the body, which must outlive it, and `p_` moves
// back only when a surrogate look-ahead fails.
class Reader {
public:
    explicit Reader(QByteArrayView body)
        : p_(body.data()), end_(body.data() + body.size()), nameRoom_(kMaxJsonNameBytes(body.size()))
    {
    }

    JsonRead read(Pairs &pairs)
    {
        if (end_ - p_ >= 3 && QByteArrayView(p_, 3) == "\xEF\xBB\xBF")
            p_ += 3;
        skipSpace();
        if (p_ == end_ || *p_ != '{')
            return JsonRead::NotJson;
        ++p_;
        // The root's base is 0, so its keys are written without a leading `.`.
        frames_.push_back({true, 0, 0});
        want_ = Want::KeyOrEnd;
        // Each step consumes at least a byte or refuses, so the loop ends. The stack empties when
        // the root closes. step() reads `*p_` unchecked and relies on the end test here.
        while (!frames_.empty()) {
            skipSpace();
            if (p_ == end_)
                return JsonRead::NotJson;
            const JsonRead step = this->step(pairs);
            if (step != JsonRead::Read)
                return step;
        }
        skipSpace();
        return p_ == end_ ? JsonRead::Read : JsonRead::NotJson;
    }

private:
    // The two OrEnd states that follow an opening bracket allow it to close at once. After a comma
    // the state is plain Key or Value, so `[1,]` and `{"a":1,}` are refused.
    enum class Want { KeyOrEnd, ValueOrEnd, Key, Value, CommaOrEnd };
    struct Frame {
        bool object;
        // In `{"a":{"b":1}}` the inner object has base 1, the length of `a`.
        qsizetype base;  ///< the length of the path of the object or array itself
        qint64 items;    ///< members or items read so far
    };

    void skipSpace()
    {
        while (p_ != end_ && isSpace(*p_))
            ++p_;
    }

    // One token of the body, with what the state wants.
    JsonRead step(Pairs &pairs)
    {
        Frame &top = frames_.back();
        const char c = *p_;
        switch (want_) {
        case Want::KeyOrEnd:
        case Want::ValueOrEnd:
            if (c == (top.object ? '}' : ']'))
                return close(pairs);
            [[fallthrough]];
        case Want::Key:
        case Want::Value:
            // The frame's kind alone can't decide: an object also comes here with Want::Value,
            // once its key and colon are read.
            if (top.object && (want_ == Want::KeyOrEnd || want_ == Want::Key))
                return key();
            return value(pairs);
        case Want::CommaOrEnd:
            if (c == ',') {
                ++p_;
                want_ = top.object ? Want::Key : Want::Value;
                return JsonRead::Read;
            }
            if (c == (top.object ? '}' : ']'))
                return close(pairs);
            return JsonRead::NotJson;
        }
        return JsonRead::NotJson;
    }

    // A member's key and its colon: the path of the value that follows.
    JsonRead key()
    {
        QByteArray name;
        if (*p_ != '"' || !string(name))
            return JsonRead::NotJson;
        skipSpace();
        if (p_ == end_ || *p_ != ':')
            return JsonRead::NotJson;
        ++p_;
        name = textFromBytes(std::move(name));
        // Drops what the previous member left: with base 1, `a.b` becomes `a`, then `a.c` for the
        // key `c`.
        path_.truncate(frames_.back().base);
        // Quoting keeps a key `a.b`, written `["a.b"]`, apart from a member `b` inside `a`.
        const bool plain = !name.isEmpty() && !name.contains('.') && !name.contains('[') && !name.contains(']');
        if (plain) {
            if (!path_.isEmpty())
                path_ += '.';
            path_ += name;
        } else {
            path_ += "[\"";
            for (const char k : std::as_const(name)) {
                if (k == '"' || k == '\\')
                    path_ += '\\';
                path_ += k;
            }
            path_ += "\"]";
        }
        ++frames_.back().items;
        want_ = Want::Value;
        return JsonRead::Read;
    }

    JsonRead value(Pairs &pairs)
    {
        // The push_back below may move the frames, so `top` must not be used after it.
        Frame &top = frames_.back();
        if (!top.object) {
            path_.truncate(top.base);
            // The count before the increment is the index: the second item of `a` finds `items` at
            // 1 and becomes `a[1]`.
            path_ += '[' + QByteArray::number(top.items++) + ']';
        }
        const char c = *p_;
        if (c == '{' || c == '[') {
            // The root counts as a level: with 256 containers open, one more is refused.
            if (int(frames_.size()) >= kMaxJsonDepth)
                return JsonRead::TooDeep;
            ++p_;
            frames_.push_back({c == '{', path_.size(), 0});
            want_ = c == '{' ? Want::KeyOrEnd : Want::ValueOrEnd;
            return JsonRead::Read;
        }
        Pair leaf;
        if (c == '"') {
            if (!string(leaf.answer))
                return JsonRead::NotJson;
            leaf.answer = textFromBytes(std::move(leaf.answer));
        } else if (!literal(leaf)) {
            return JsonRead::NotJson;
        }
        leaf.question = path_;
        return add(pairs, std::move(leaf));
    }

    JsonRead add(Pairs &pairs, Pair leaf)
    {
        // Tested before the push, so exactly kMaxFields leaves pass and the next one is refused.
        if (qsizetype(pairs.size()) >= kMaxFields)
            return JsonRead::TooManyFields;
        nameBytes_ += leaf.question.size();
        if (nameBytes_ > nameRoom_)
            return JsonRead::NamesTooLong;
        pairs.push_back(std::move(leaf));
        want_ = Want::CommaOrEnd;
        return JsonRead::Read;
    }

    // The end of the object or array on top: one with nothing in it is an empty leaf.
    JsonRead close(Pairs &pairs)
    {
        ++p_;
        const Frame done = frames_.back();
        frames_.pop_back();
        path_.truncate(done.base);
        // The root is excepted: `{}` is read successfully and gives no pairs.
        if (done.items == 0 && !frames_.empty())
            return add(pairs, Pair{path_, QByteArray()});
        want_ = Want::CommaOrEnd;
        return JsonRead::Read;
    }

    // A string at p_, its escapes undone, as bytes; false when it is no JSON string.
    bool string(QByteArray &out)
    {
        ++p_; // the opening quote
        for (;;) {
            const char *run = p_;
            // The cast matters where char is signed: bytes from 0x80 up would be negative and look
            // like control characters.
            while (p_ != end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20)
                ++p_;
            out.append(run, p_ - run);
            if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x20)
                return false;
            if (*p_ == '"') {
                ++p_;
                return true;
            }
            if (++p_ == end_)
                return false;
            const char escaped = *p_++;
            switch (escaped) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                // Must start at 0, since hex4() shifts its digits into what is there.
                char32_t c = 0;
                if (!hex4(c))
                    return false;
                if (c >= 0xD800 && c < 0xDC00) {
                    // A pair of surrogates is one character; one alone is none.
                    char32_t low = 0;
                    if (end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
                        const char *at = p_;
                        p_ += 2;
                        if (hex4(low) && low >= 0xDC00 && low < 0xE000)
                            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                        else {
                            p_ = at;
                            c = 0xFFFD;
                        }
                    } else {
                        c = 0xFFFD;
                    }
                } else if (c >= 0xDC00 && c < 0xE000) {
                    c = 0xFFFD;
                }
                appendUtf8(out, c);
                break;
            }
            default:
                return false;
            }
        }
    }

    // Moves `p_` only when all four digits are good; on failure `c` may hold part of them.
    bool hex4(char32_t &c)
    {
        if (end_ - p_ < 4)
            return false;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(p_[i]);
            if (digit < 0)
                return false;
            c = (c << 4) | char32_t(digit);
        }
        p_ += 4;
        return true;
    }

    // true, false, null or a number, as written.
    bool literal(Pair &leaf)
    {
        // What follows the word isn't checked here: in `truex` the `x` is refused by the next
        // step, which wants a comma or an end.
        for (const char *word : {"true", "false", "null"}) {
            const qsizetype length = qsizetype(std::strlen(word));
            if (end_ - p_ >= length && QByteArrayView(p_, length) == word) {
                p_ += length;
                if (word[0] == 'n')
                    leaf.kind = AnswerKind::Null;
                else
                    leaf.answer = word;
                return true;
            }
        }
        const char *start = p_;
        const auto digits = [&] {
            const char *from = p_;
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
            return p_ - from;
        };
        if (p_ != end_ && *p_ == '-')
            ++p_;
        // A leading zero stands alone: `01` stops after the `0`, and the `1` is then refused as no
        // comma or end.
        if (p_ != end_ && *p_ == '0')
            ++p_;
        else if (digits() == 0)
            return false;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (digits() == 0)
                return false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (digits() == 0)
                return false;
        }
        // Kept as text, never converted, so `1.50` keeps its zero and large numbers lose no
        // digits.
        leaf.answer = QByteArray(start, p_ - start);
        return true;
    }

    const char *p_;
    const char *const end_;
    std::vector<Frame> frames_;
    QByteArray path_;
    Want want_ = Want::KeyOrEnd;
    qint64 nameBytes_ = 0; ///< of every leaf's path so far
    // A body of 1,000 bytes has room for 4,000 + 1,048,576 = 1,052,576 bytes of paths.
    const qint64 nameRoom_;
};

} // namespace

JsonRead readJsonObject(QByteArrayView body, Pairs &pairs)
{
    pairs.clear();
    const JsonRead read = Reader(body).read(pairs);
    // Leaves read before the refusal are already in `pairs`; clearing them means a caller never
    // sees half a form.
    if (read != JsonRead::Read)
        pairs.clear();
    return read;
}

} // namespace velquor
