#include "qtdialogs.h"

#include "files.h"

#include <algorithm>

#include "colours.h"

#include <QCoreApplication>
#include <QDir>
#include <QScreen>
#include <QShortcut>
#include <QFileInfo>
#include <QColorDialog>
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

bool QtDialogs::choosePrinter(QPrinter &printer)
{
    QPrintDialog dialog(&printer, parent_);
    return dialog.exec() == QDialog::Accepted;
}

namespace {

// `window` beside `main`: to its right where the screen has room, else to its left, else
// over it, and always on the screen that shows `main`.
void placeBeside(QWidget *window, const QWidget *main)
{
    if (!main)
        return;
    const QRect frame = main->frameGeometry();
    const QScreen *screen = main->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    const QSize size = window->size();
    QPoint at(frame.right() + 1, frame.top());
    if (room.isValid() && at.x() + size.width() > room.right() + 1)
        at.setX(frame.left() - size.width() >= room.left() ? frame.left() - size.width()
                                                           : room.right() + 1 - size.width());
    if (room.isValid()) {
        at.setX(std::max(room.left(), at.x()));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    }
    window->move(at);
}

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
        help_->setWindowTitle(QStringLiteral("Velquor help"));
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
        placeBeside(help_, parent_);
    }
    help_->show();
    help_->raise();
    help_->activateWindow();
}

} // namespace velquor
