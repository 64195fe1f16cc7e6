#pragma once

// Fakes of the interfaces the conversion core reaches the window through. Each records what
// was asked of it, so tests can check the calls as well as the results.

#include "conversion.h"
#include "dialogs.h"
#include "interfaces.h"
#include "textcodec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstring>
#include <deque>
#include <ostream>
#include <map>
#include <optional>
#include <vector>

// Readable failure messages for Qt's strings.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace velquor::test {

struct FakeView : ViewCells {
    QByteArray question, answer, display;
    std::vector<int> progress;
    int displaySets = 0;
    bool iconsEnabled = false;
    int disableCalls = 0;

    void setQuestionText(const QByteArray &t) override { question = t; }
    void setAnswerText(const QByteArray &t) override { answer = t; }
    void setDisplayText(const QByteArray &t) override { display = t; ++displaySets; }
    void setProgress(int p) override { progress.push_back(p); }
    void EnableIcon() override { iconsEnabled = true; }
    void DisableIcon() override
    {
        iconsEnabled = false;
        ++disableCalls;
        question.clear();
        answer.clear();
    }
};

/// Every character is `charWidth` pixels wide; a line wraps at the column's width.
struct FakeMeasure : TextMeasure {
    int charWidth = 10;
    int questionWidth = 150;
    int answerWidth = 300;

    int lineCount(const QByteArray &utf8, Column column) override
    {
        const int width = column == Column::Question ? questionWidth : answerWidth;
        const int perLine = std::max(1, width / charWidth);
        // Paragraphs end at CR LF, CR or LF; each takes at least one line.
        int lines = 0;
        const char *p = utf8.constData();
        const char *const end = p + utf8.size();
        for (;;) {
            const char *const q = nextLineEnd(p, end);
            const int chars = characterCount(p, std::size_t(q - p));
            lines += std::max(1, (chars + perLine - 1) / perLine);
            if (q == end)
                return lines;
            p = q + ((*q == '\r' && q + 1 < end && q[1] == '\n') ? 2 : 1);
        }
    }
    int textWidth(const QByteArray &utf8) override
    {
        return int(QString::fromUtf8(utf8).size()) * charWidth;
    }

private:
    // The first CR or LF at or after `p`, or `end`.
    static const char *nextLineEnd(const char *p, const char *end)
    {
        const auto n = std::size_t(end - p);
        const char *cr = static_cast<const char *>(std::memchr(p, '\r', n));
        const char *lf = static_cast<const char *>(std::memchr(p, '\n', n));
        if (!cr)
            return lf ? lf : end;
        return lf && lf < cr ? lf : cr;
    }
};

struct FakeFile : FileSource {
    QString directory = QStringLiteral("/forms");
    QString selected;
    std::map<QString, QByteArray> files;
    std::vector<QString> reads;

    QString directoryPath() override { return directory; }
    QString selectedFileName() override { return selected; }
    ReadStatus readFile(const QString &path, std::int64_t maxBytes, QByteArray &bytes,
                        FileIdentity &identity) override
    {
        reads.push_back(path);
        const auto it = files.find(path);
        if (it == files.end())
            return ReadStatus::CannotOpen;
        if (it->second.size() > maxBytes)
            return ReadStatus::TooLarge;
        bytes = it->second;
        identity.size = it->second.size();
        return ReadStatus::Ok;
    }
    /// Puts `contents` in the directory and selects it.
    void select(const QString &name, const QByteArray &contents)
    {
        selected = name;
        files[joinPath(directory, name)] = contents;
    }
};

struct FakeDialogs : Dialogs {
    struct Message {
        QString text;
        MessageButtons buttons;
        QString title;
    };
    std::vector<Message> messages;
    std::deque<MessageResult> answers;     ///< answers to the next message boxes (else Ok/Yes)
    std::deque<QString> inputs;            ///< texts typed in the next input boxes
    std::vector<QString> prompts;
    std::deque<std::optional<ColourValue>> colours;
    int printerDialogs = 0;
    bool acceptPrinter = false;
    std::vector<QString> helpShown;

    MessageResult messageBox(const QString &text, MessageButtons buttons,
                             const QString &title) override
    {
        messages.push_back({text, buttons, title});
        if (!answers.empty()) {
            const MessageResult r = answers.front();
            answers.pop_front();
            return r;
        }
        return buttons == MessageButtons::YesNo ? MessageResult::Yes : MessageResult::Ok;
    }
    QString inputBox(const QString &prompt, const QString &title) override
    {
        prompts.push_back(prompt + QStringLiteral("|") + title);
        if (inputs.empty())
            return {};
        const QString t = inputs.front();
        inputs.pop_front();
        return t;
    }
    std::optional<ColourValue> chooseColour(ColourValue) override
    {
        if (colours.empty())
            return std::nullopt;
        const auto c = colours.front();
        colours.pop_front();
        return c;
    }
    bool choosePrinter(QPrinter &) override
    {
        ++printerDialogs;
        return acceptPrinter;
    }
    void showHelp(const QString &helpFile) override { helpShown.push_back(helpFile); }
};

} // namespace velquor::test
