#include "qtdialogs.h"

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

} // namespace

void QtDialogs::showHelp(const QString &helpFile)
{
    if (!help_) {
        // A window of its own beside the main one, which stays usable.
        help_ = new QTextBrowser(parent_);
        help_->setWindowFlag(Qt::Window);
        help_->setAttribute(Qt::WA_DeleteOnClose);
        help_->setOpenExternalLinks(true);
        help_->setWindowTitle(QStringLiteral("Velquor help"));
        help_->resize(640, 560);
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(helpFile);
        // Installed, the window program is in libexec/velquor/, beside bin/ and share/.
        const QString installed =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../../share/velquor/") + helpFile);
        QString source = QStringLiteral(":/help/") + helpFile;
        if (QFileInfo::exists(beside))
            source = beside;
        else if (QFileInfo::exists(installed))
            source = installed;
        help_->setSource(source.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + source)
                                                             : QUrl::fromLocalFile(source),
                         QTextDocument::HtmlResource);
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
