// The start's references, a program of Qt Widgets alone, so that none of Velquor's libraries
// is loaded or run in it:
//   velquor_bench_windows bare [--quit-when-shown]
//     a bare window of 88 plain widgets, as many as Velquor's window holds;
//   velquor_bench_windows plain FOLDER [--quit-when-shown]
//     a plain window that shows what Velquor's shows at its start on FOLDER (the drives, the
//     folder's ancestors and subfolders, its files, the folder watched, pictures on the
//     buttons, larger and serif labels), built as plainly as Qt allows.
// With --quit-when-shown it ends once its window is exposed; otherwise it stays until it is
// ended, so that an X client can see its first paint.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStorageInfo>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QWindow>

#include <cstring>
#include <memory>

namespace {

// Ends the program when the window it watches is exposed.
class QuitWhenExposed : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
            QCoreApplication::quit();
        return false;
    }
};

void fillBare(QWidget &window)
{
    window.resize(629, 451);
    // As many plain widgets as Velquor's window holds, in rows.
    for (int i = 0; i < 88; ++i) {
        QWidget *child = i % 2 ? static_cast<QWidget *>(new QPushButton(QStringLiteral("button"), &window))
                               : static_cast<QWidget *>(new QLabel(QStringLiteral("label"), &window));
        child->setGeometry(10 + (i % 8) * 75, 10 + (i / 8) * 38, 70, 30);
    }
}

QFont sized(const QFont &from, qreal points, bool bold = false)
{
    QFont font = from;
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void fillPlain(QWidget &window, const QString &folder, QFileSystemWatcher &watcher)
{
    QStyle *const style = window.style();
    window.setWindowTitle(QStringLiteral("Velquor v1.2"));
    window.setWindowIcon(style->standardIcon(QStyle::SP_FileDialogContentsView));
    const QFont base = window.font();
    window.setFont(sized(base, 8.25));
    window.resize(629, 451);
    const auto label = [&window](const char *text, int x, int y, const QFont &font) {
        auto *shown = new QLabel(QString::fromLatin1(text), &window);
        shown->setFont(font);
        shown->move(x, y);
    };
    const QFont labelFont = sized(base, 9.75);
    const QFont bold = sized(base, 9.75, true);
    QFont serif = sized(base, 14.25);
    serif.setFamily(QStringLiteral("Serif"));
    serif.setStyleHint(QFont::Serif);
    label("Select the drive", 11, 16, labelFont);
    label("Select the directory", 11, 70, labelFont);
    label("Click the file to decode", 11, 208, labelFont);
    label("processing file", 168, 403, labelFont);
    label("Questions ?", 166, 75, serif);
    label("Answers...", 326, 75, serif);
    auto *drives = new QComboBox(&window);
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
        drives->addItem(volume.rootPath());
    drives->setGeometry(11, 40, 137, 21);
    // The folder's ancestors from the root down, then its subfolders, then its files.
    auto *directories = new QListWidget(&window);
    QStringList chain;
    for (QDir up(folder);;) {
        chain.prepend(up.absolutePath());
        if (!up.cdUp())
            break;
    }
    const QIcon open = style->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style->standardIcon(QStyle::SP_DirClosedIcon);
    for (const QString &ancestor : chain)
        directories->addItem(new QListWidgetItem(open, QFileInfo(ancestor).fileName()));
    for (const QString &sub : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        directories->addItem(new QListWidgetItem(closed, sub));
    directories->setGeometry(11, 96, 137, 107);
    auto *filter = new QLineEdit(&window);
    filter->setGeometry(11, 232, 137, 20);
    auto *files = new QListWidget(&window);
    files->addItems(QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
    files->setGeometry(11, 256, 137, 97);
    watcher.addPaths({folder, QFileInfo(folder).absolutePath()});
    for (const auto &[text, y] : {std::pair<const char *, int>{"&Copy to clipboard", 368}, {"&Exit to Windows", 400}}) {
        auto *button = new QPushButton(QString::fromLatin1(text), &window);
        button->setFont(bold);
        button->setGeometry(11, y, 137, 25);
    }
    auto *frame = new QGroupBox(QStringLiteral("file managing and general settings"), &window);
    frame->setGeometry(166, 6, 447, 62);
    int x = 176;
    const std::pair<const char *, QStyle::StandardPixmap> pictures[] = {
        {"view", QStyle::SP_FileDialogContentsView}, {"remove", QStyle::SP_TrashIcon},
        {"save", QStyle::SP_DialogSaveButton},       {"print", QStyle::SP_FileDialogDetailedView},
        {"settings", QStyle::SP_ComputerIcon},       {"help", QStyle::SP_DialogHelpButton}};
    for (const auto &[name, picture] : pictures) {
        auto *button = new QToolButton(&window);
        button->setIcon(style->standardIcon(picture));
        button->setIconSize(QSize(32, 32));
        button->setGeometry(x, 18, 34, 34);
        label(name, x, 52, sized(base, 8.25));
        x += 72;
    }
    auto *table = new QTableView(&window);
    table->setModel(new QStandardItemModel(0, 2, table));
    table->setGeometry(166, 106, 457, 297);
    auto *progress = new QProgressBar(&window);
    progress->setGeometry(168, 425, 457, 16);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool plain = arguments.value(0) == QLatin1String("plain");
    if (!plain && arguments.value(0) != QLatin1String("bare"))
        return 2;
    QWidget window;
    QFileSystemWatcher watcher;
    if (plain)
        fillPlain(window, arguments.value(1), watcher);
    else
        fillBare(window);
    QuitWhenExposed quit;
    if (arguments.contains(QLatin1String("--quit-when-shown"))) {
        window.winId(); // the window's handle, made now to be watched
        window.windowHandle()->installEventFilter(&quit);
    }
    window.show();
    return app.exec();
}
