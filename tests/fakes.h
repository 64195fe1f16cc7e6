#pragma once

// The test kit's message box: it records what it was asked and answers from a script.

#include "messagedialog.h"
#include "printers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

namespace velquor::test {

/// A message box that records each message and answers from a script (else Ok, or Yes when
/// asked yes or no). `Base` is the dialog interface it stands for.
template <class Base>
struct ScriptedMessages : Base {
    struct Message {
        QString text;
        MessageButtons buttons;
        QString title;
    };
    std::vector<Message> messages;
    std::deque<MessageResult> answers; ///< answers to the next message boxes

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
};

using FakeMessages = ScriptedMessages<MessageDialog>;

} // namespace velquor::test
