// The window's "Save attachment": the current row's file part written to the folder chosen
// in the folder dialog, by the same safe rule as the export's, only while the file holds the
// bytes that were decoded.

#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QFile>
#include <QFileInfo>

namespace velquor::test {
namespace {

const QByteArray kForm = "--XyZ\r\nContent-Disposition: form-data; name=\"city\"\r\n\r\nOslo\r\n"
                         "--XyZ\r\nContent-Disposition: form-data; name=\"cv\"; filename=\"C:\\fakepath\\cv.pdf\"\r\n"
                         "Content-Type: application/pdf\r\n\r\n%PDF-1.4 x\r\n"
                         "--XyZ\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"\"\r\n\r\n\r\n"
                         "--XyZ--\r\n";

class AttachmentCommandTest : public WindowTest {
protected:
    QString saved() const { return temp.filePath(QStringLiteral("saved")); }
    QByteArray contentsOf(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    /// The command as the columns' menu offers it.
    QAction *menuEntry() const
    {
        for (QAction *action : window->Columns->actions())
            if (action->text() == QLatin1String("Save attachment"))
                return action;
        return nullptr;
    }
    void startOnTheForm()
    {
        ASSERT_TRUE(QDir(temp.path()).mkpath(QStringLiteral("saved")));
        startWith({{"m.txt", kForm}, {"plain.txt", "cv=cv.pdf"}});
        clickFile(QStringLiteral("m.txt"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answerColumn().contains(QLatin1String("cv.pdf")); }, 2000));
    }
};

TEST_F(AttachmentCommandTest, OnAFilePartsRowOnlyItSavesThePartUnderAFreeSafeName)
{
    startOnTheForm();
    QAction *const command = menuEntry();
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(window->Columns->contextMenuPolicy(), Qt::ActionsContextMenu);
    // A text field, and a file field where no file was chosen, have nothing to save.
    for (const int row : {0, 2}) {
        window->Columns->selectRow(row);
        EXPECT_FALSE(command->isEnabled()) << row;
    }
    window->Columns->selectRow(1);
    EXPECT_TRUE(command->isEnabled());
    // A right click on the columns opens the menu that offers it.
    QStringList offered;
    QTimer::singleShot(0, window.get(), [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *action : menu->actions())
                offered << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
            menu->close();
        }
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), window->Columns->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(window->Columns->viewport(), &click);
    EXPECT_EQ(offered, QStringList{QStringLiteral("Save attachment")});

    // Cancelled: nothing written, nothing said.
    command->trigger();
    ASSERT_EQ(dialogs.folderDialogs.size(), 1u);
    EXPECT_EQ(dialogs.folderDialogs[0], forms() + QStringLiteral("|Choose the folder to save the attachment in"));
    EXPECT_TRUE(QDir(saved()).isEmpty());
    EXPECT_TRUE(dialogs.messages.empty());

    // A name taken already is kept, the part takes the next, and a link there is not followed.
    writeForm(QStringLiteral("cv.pdf"), "mine", saved());
    ASSERT_TRUE(QFile::link(temp.filePath(QStringLiteral("outside")), QDir(saved()).filePath(QStringLiteral("cv-2.pdf"))));
    dialogs.folders = {saved(), saved()};
    command->trigger();
    command->trigger();
    EXPECT_EQ(contentsOf(QDir(saved()).filePath(QStringLiteral("cv.pdf"))), "mine");
    EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("outside"))));
    EXPECT_EQ(contentsOf(QDir(saved()).filePath(QStringLiteral("cv-3.pdf"))), "%PDF-1.4 x");
    EXPECT_EQ(contentsOf(QDir(saved()).filePath(QStringLiteral("cv-4.pdf"))), "%PDF-1.4 x");
    EXPECT_EQ(messageTexts(), (QStringList{QStringLiteral("The attachment was saved as\n\r") + saved() + QStringLiteral("/cv-3.pdf"),
                                           QStringLiteral("The attachment was saved as\n\r") + saved() + QStringLiteral("/cv-4.pdf")}));

    // Another file decoded, with no file parts: the command goes.
    clickFile(QStringLiteral("plain.txt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerColumn() == QLatin1String("cv.pdf\n"); }, 2000));
    window->Columns->selectRow(0);
    EXPECT_FALSE(command->isEnabled());
}

TEST_F(AttachmentCommandTest, AFileChangedSinceItWasDecodedOrAFolderThatCannotTakeItSavesNothing)
{
    startOnTheForm();
    window->Columns->selectRow(1);
    QAction *const command = menuEntry();
    ASSERT_NE(command, nullptr);

    // The folder is gone by the time it is written to.
    dialogs.folders = {temp.filePath(QStringLiteral("gone"))};
    command->trigger();
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("The attachment could not be saved\n\r") +
                                          temp.filePath(QStringLiteral("gone/cv.pdf")) +
                                          QStringLiteral(": No such file or directory")});

    // The same size, other bytes: what the part would be now is not what was decoded.
    QByteArray changed = kForm;
    changed.replace("%PDF-1.4 x", "%PDF-1.4 y");
    writeForm(QStringLiteral("m.txt"), changed);
    dialogs.messages.clear();
    dialogs.folders = {saved()};
    command->trigger();
    EXPECT_EQ(messageTexts(),
              QStringList{QStringLiteral("The file has changed since it was decoded, so the attachment was not saved")});
    EXPECT_TRUE(QDir(saved()).isEmpty());
}

} // namespace
} // namespace velquor::test
