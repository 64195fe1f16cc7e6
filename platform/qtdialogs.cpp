#include "qtdialogs.h"
#include "translation.h"

#include "files.h"

#include <algorithm>

#include "colours.h"

#include <QCoreApplication>
#include <QDir>
#include <QScreen>
#include <QShortcut>
#include <QFileInfo>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QTextBrowser>
#include <QUrl>

namespace velquor {

MessageResult QtDialogs::messageBox(const QString &text, MessageButtons buttons, const QString &title)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, parent_);
    if (buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int pressed = box.exec();
    if (buttons == MessageButtons::YesNo)
        return pressed == QMessageBox::Yes ? MessageResult::Yes : MessageResult::No;
    return MessageResult::Ok;
}

QString QtDialogs::inputBox(const QString &prompt, const QString &title)
{
    QString shown = prompt;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, title, shown, QLineEdit::Normal, {}, &ok);
    return ok ? text : QString();
}

std::optional<ColourValue> QtDialogs::chooseColour(ColourValue initial)
{
    const QColor chosen = QColorDialog::getColor(toQColor(initial), parent_);
    if (!chosen.isValid())
        return std::nullopt;
    return toColourValue(chosen);
}

QString QtDialogs::chooseFolder(const QString &start, const QString &title)
{
    const QString chosen = QFileDialog::getExistingDirectory(parent_, title, start);
    // Qt names it as its own file names decode; the file layer keeps the bytes.
    return chosen.isEmpty() ? QString() : pathFromNative(QFile::encodeName(chosen));
}

WindowDialogs::SaveChoice QtDialogs::chooseSaveFile(const QString &start, const QStringList &filters,
                                                   const QString &title)
{
    QString filter = filters.value(0);
    const QString chosen = QFileDialog::getSaveFileName(parent_, title, start, filters.join(QStringLiteral(";;")), &filter);
    if (chosen.isEmpty())
        return {};
    return {pathFromNative(QFile::encodeName(chosen)), int(std::max<qsizetype>(0, filters.indexOf(filter)))};
}

bool QtDialogs::choosePrinter(QPrinter &printer)
{
    QPrintDialog dialog(&printer, parent_);
    return dialog.exec() == QDialog::Accepted;
}

QRect placeBeside(const QRect &main, const QSize &size, const QRect &room, int narrowest)
{
    if (!room.isValid())
        return QRect(QPoint(main.right() + 1, main.top()), size);
    const int right = room.right() - main.right();  // free width right of the main window
    const int left = main.left() - room.left();     // and left of it
    const int top = std::clamp(main.top(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height()));
    const int height = std::min(size.height(), room.height());
    if (right >= size.width())
        return QRect(main.right() + 1, top, size.width(), height);
    if (left >= size.width())
        return QRect(main.left() - size.width(), top, size.width(), height);
    const int wider = std::max(right, left);
    if (wider >= narrowest)
        return right >= left ? QRect(main.right() + 1, top, right, height) : QRect(room.left(), top, left, height);
    // No side has room enough: over the main window, as little as the screen allows.
    const int x = right >= left ? room.right() + 1 - size.width() : room.left();
    return QRect(std::max(room.left(), x), top, std::min(size.width(), room.width()), height);
}

namespace {

constexpr std::int64_t kMaxHelpBytes = 1 << 20;

// Reads what it shows from the disk by the file layer's rules: a regular file, opened without
// waiting, of a help document's size.
class HelpBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (!name.isLocalFile())
            return QTextBrowser::loadResource(type, name);
        QByteArray bytes;
        FileIdentity identity;
        if (readRegularFile(name.toLocalFile(), kMaxHelpBytes, bytes, identity) != ReadStatus::Ok)
            return {};
        return bytes;
    }
};

} // namespace

void QtDialogs::showHelp(const QString &helpFile)
{
    if (!help_) {
        // A window of its own beside the main one, which stays usable.
        help_ = new HelpBrowser(parent_);
        help_->setWindowFlag(Qt::Window);
        help_->setAttribute(Qt::WA_DeleteOnClose);
        help_->setOpenExternalLinks(true);
        help_->setWindowTitle(windowText("Velquor help"));
        help_->resize(640, 560);
        // The first of the folders that holds the document as a regular file of a help
        // document's size: a pipe, a device or a huge file there is passed by, never waited on.
        QStringList folders = helpFolders_;
        if (folders.isEmpty()) {
            // Installed, the window program is in libexec/velquor/, beside bin/ and share/.
            const QDir here(QCoreApplication::applicationDirPath());
            folders = {here.path(), here.filePath(QStringLiteral("../../share/velquor"))};
        }
        QString source = QStringLiteral("qrc:/help/") + helpFile;
        for (const QString &folder : folders) {
            const QString candidate = QDir(folder).filePath(helpFile);
            QByteArray bytes;
            FileIdentity identity;
            if (readRegularFile(candidate, kMaxHelpBytes, bytes, identity) == ReadStatus::Ok) {
                source = QUrl::fromLocalFile(candidate).toString();
                break;
            }
        }
        help_->setSource(QUrl(source), QTextDocument::HtmlResource);
        // Closed from the keyboard as a document window is.
        for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
            QObject::connect(new QShortcut(keys, help_), &QShortcut::activated, help_, &QWidget::close);
        if (parent_) {
            const QScreen *screen = parent_->screen();
            const QRect place = placeBeside(parent_->frameGeometry(), help_->size(),
                                            screen ? screen->availableGeometry() : QRect());
            help_->resize(place.size());
            help_->move(place.topLeft()); // where its frame goes

        }
    }
    help_->show();
    help_->raise();
    help_->activateWindow();
}

} // namespace velquor
