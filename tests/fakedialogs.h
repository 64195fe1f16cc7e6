#pragma once

// The window's dialogs, faked: a script answers them and each use is recorded.

#include "fakes.h"
#include "windowdialogs.h"

#include <deque>
#include <optional>
#include <vector>

namespace velquor::test {

struct FakeDialogs : ScriptedMessages<WindowDialogs> {
    std::deque<QString> inputs; ///< texts typed in the next input boxes
    std::vector<QString> prompts;
    std::deque<std::optional<ColourValue>> colours;
    std::deque<QString> folders; ///< the folders chosen in the next folder dialogs; none: cancelled
    std::vector<QString> folderDialogs; ///< each folder dialog's start and title, "start|title"
    int printerDialogs = 0;
    bool acceptPrinter = false;
    std::vector<QString> helpShown;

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
    QString chooseFolder(const QString &start, const QString &title) override
    {
        folderDialogs.push_back(start + QStringLiteral("|") + title);
        if (folders.empty())
            return {};
        const QString f = folders.front();
        folders.pop_front();
        return f;
    }
    std::deque<SaveChoice> saves; ///< the files chosen in the next save dialogs; none: cancelled
    std::vector<QString> saveDialogs; ///< each save dialog's start, filters and title, "start|filters|title"
    SaveChoice chooseSaveFile(const QString &start, const QStringList &filters, const QString &title) override
    {
        saveDialogs.push_back(start + QStringLiteral("|") + filters.join(QStringLiteral(";;")) + QStringLiteral("|") + title);
        if (saves.empty())
            return {};
        const SaveChoice s = saves.front();
        saves.pop_front();
        return s;
    }
    bool choosePrinter(QPrinter &) override
    {
        ++printerDialogs;
        return acceptPrinter;
    }
    void showHelp(const QString &helpFile) override { helpShown.push_back(helpFile); }
};

} // namespace velquor::test
