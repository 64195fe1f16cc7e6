// The main window put together: its controls built and placed as designed and following its
// size, its commands as actions, its settings read and written, and the decoding run whose
// result the other Form1 files show and act on.

#include "form1.h"
#include "translation.h"

#include "commandwords.h"

#include "textcodec.h"

#include "colours.h"
#include "decorative.h"
#include "looks.h"

#include <QCloseEvent>
#include <algorithm>
#include <numeric>
#include <utility>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStyle>

namespace velquor {
namespace {

const QColor kBlue(0, 0, 0xFF);
const QColor kRed(0xFF, 0, 0);
const char *const kSettingsNotStored = "The settings could not be stored";
constexpr int kTextMargin = 4; // between a box's frame and its text
constexpr qint64 kFrameMs = 16; // a frame at 60 Hz: a run shorter than this shows no progress
const QSize kDesignSize(twipsToPixels(9435), twipsToPixels(6765));
const int kLeftColumnDesignWidth = twipsToPixels(2295); // Shape1's: the red border's
// The question box's share of the width the two boxes grow by, as their design widths share it.
constexpr double kQuestionShare = 2295.0 / (2295 + 4455);

// Every role of every group set, from fixed light colours (those of the style's light
// palette) whatever the desktop's theme: the style's standard palette is the theme's, dark
// under a dark theme. Disabled texts a darker grey than the style's, legible on the window
// at more than 3:1 and still plainly greyed.
QPalette windowPalette()
{
    const QColor background(239, 239, 239);
    const QColor dark = background.darker(150);
    const QColor mid = background.darker(130);
    QPalette palette(Qt::black, background, background.lighter(150), dark, mid, Qt::black, Qt::white);
    palette.setColor(QPalette::Midlight, mid.lighter(110));
    palette.setColor(QPalette::Button, background);
    palette.setColor(QPalette::Shadow, dark.darker(135));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // White on it 7.1:1: an anti-aliased glyph, paler than white at its brightest, and
    // paler still in small type, stays at 4.5:1 as drawn.
    palette.setColor(QPalette::Highlight, QColor(24, 92, 140));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(145, 145, 145));
    palette.setColor(QPalette::Disabled, QPalette::Base, background);
    palette.setColor(QPalette::Disabled, QPalette::Dark, QColor(209, 209, 209).darker(110));
    palette.setColor(QPalette::Disabled, QPalette::Shadow, dark.darker(135).lighter(150));
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::Link, QColor(0, 0, 255));
    palette.setColor(QPalette::LinkVisited, QColor(255, 0, 255));
    // A grey plainly lighter than typed text, dark enough that its anti-aliased glyphs are
    // drawn at 4.5:1 on the field.
    palette.setColor(QPalette::PlaceholderText, QColor(0x59, 0x59, 0x59));
    palette.setColor(QPalette::Window, kWindowGrey);
    const QColor disabledText(0x5F, 0x5F, 0x5F);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setResolveMask(~QPalette::ResolveMask(0));
    return palette;
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

// A label opaque on the window's grey, as wide as its text. It names the control under it,
// which a screen reader hears by that name: the label itself it passes over.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, QRect place,
                  const QFont &font, const QColor &colour)
{
    auto *label = new DecorativeLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    label->setAutoFillBackground(true);
    setTextColour(label, colour);
    label->move(place.topLeft());
    label->resize(label->sizeHint().width(), place.height());
    return label;
}

// The frame of a column box, drawn over the view of the rows; clicks go through it.
QFrame *makeBox(QWidget *parent, const char *name, QRect place)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setGeometry(place);
    return box;
}

// The red rounded border around the left column.
class RoundedBorder : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kRed, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
};

} // namespace

// The icon buttons of the row above the columns, and the captions under them.
struct IconEntry {
    QToolButton *Form1::*member;
    const char *name;
    const char *picture;
    QRect place;
    const char *caption;
    const char *description; // what a screen reader adds to the name, which the tool tip repeats
    bool enabled;
    bool shown;
};

// A caption reads as its icon's tool tip.
struct CaptionEntry {
    Form1::Caption index;
    QRect place;
    QToolButton *Form1::*icon;
    bool enabled;
    bool centred;
};

Form1::Form1(const Form1Services &services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      dialogs_(services.dialogs), settings_(services.settings), clipboard_(services.clipboard),
      leftColumnWidth_(kLeftColumnDesignWidth)
{
    installFontSubstitutions();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Velquor v1.2"));
    setWindowIcon(pictureIcon(QStringLiteral("velquor")));
    setFont(sansFont(8.25));
    setPalette(windowPalette());
    setAutoFillBackground(true);
    resize(kDesignSize);
    setMinimumSize(kDesignSize); // smaller, the controls would be cut
    setAcceptDrops(true); // a file dropped on the window is browsed to and decoded
    showOnlyShownChildrenToScreenReaders(this);

    Drive1 = new DriveList(services.volumes, this);
    createLeftColumn();
    createIconRow();
    createColumns();
    createSettingsPanel();
    cells_ = std::make_unique<ColumnCells>(*Columns, *display);
    placeColumns();
    createActions();
    createViewSwitch();
    orderTabs();
    followSize();
    focusRing_ = new FocusRing(this, kBlue);
    connectHandlers();

    // Window load: the window placed, its settings read and applied, the focus on Exit.
    centreOnScreen();
    ReadRegistry();
    SystemConfig();
    if (settings_.folderView() != FolderView::OneFile)
        showFolderView(settings_.folderView()); // empty at the first paint: its rows fill after it
    unsetCursor();
    Command1->setFocus();
}

Form1::~Form1()
{
    File1->stopFollowing();
}

void Form1::createActions()
{
    // Each command is one action: its text, its shortcut beside the mnemonics (the keys a
    // desktop user tries first) and whether it can be pressed. Its buttons press it, and they
    // and its caption show whether it can.
    struct CommandEntry {
        QAction *Form1::*action;
        const char *text;
        QKeySequence keys;
        std::vector<QAbstractButton *> buttons;
        QLabel *caption;
    };
    const CommandEntry commands[] = {
        {&Form1::copyCommand, commandwords::kCopy, QKeySequence::Copy, {Command2}, nullptr},
        {&Form1::viewCommand, commandwords::kViewUnconverted, {}, {voiroff, voiron}, text9[ViewCaption]},
        {&Form1::removeCommand, commandwords::kRemove, QKeySequence(Qt::Key_Delete), {bruleoff}, text9[RemoveCaption]},
        {&Form1::saveCommand, commandwords::kSave, QKeySequence::Save, {Picture4}, text9[SaveCaption]},
        {&Form1::printCommand, commandwords::kPrint, QKeySequence::Print, {Picture3}, text9[PrintCaption]},
        {&Form1::settingsCommand, commandwords::kShowSettings, {}, {picoff, picon}, text9[SettingsCaption]},
        {&Form1::helpCommand, commandwords::kHelp, QKeySequence::HelpContents, {Picture2}, text9[HelpCaption]},
        {&Form1::exitCommand, commandwords::kExit, QKeySequence(Qt::CTRL | Qt::Key_Q), {Command1}, nullptr},
    };
    for (const CommandEntry &entry : commands) {
        auto *action = new QAction(windowText(entry.text), this);
        action->setShortcut(entry.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        for (QAbstractButton *button : entry.buttons)
            connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::enabledChanged, this, [buttons = entry.buttons, caption = entry.caption](bool enabled) {
            for (QAbstractButton *button : buttons)
                button->setEnabled(enabled);
            if (caption)
                caption->setEnabled(enabled);
        });
        this->*entry.action = action;
    }

    connect(viewCommand, &QAction::triggered, this, [this] { unconvertedShown_ ? voiron_Click() : voiroff_Click(); });
    connect(settingsCommand, &QAction::triggered, this, [this] { panelShown_ ? picon_Click() : picoff_Click(); });
    connect(removeCommand, &QAction::triggered, this, [this] {
        columnsShown_ && view_ == FolderView::AllFiles ? Table1_Remove() : bruleoff_Click();
    });
    connect(saveCommand, &QAction::triggered, this, &Form1::Picture4_Click);
    connect(printCommand, &QAction::triggered, this, [this] {
        columnsShown_ && view_ == FolderView::AllFiles ? Table1_Print() : Picture3_Click();
    });
    connect(helpCommand, &QAction::triggered, this, &Form1::Picture2_Click);
    connect(exitCommand, &QAction::triggered, this, &Form1::Command1_Click);
    // Copy: the selected rows while the columns have the focus, the selected raw text in the
    // unconverted view, otherwise the whole result. While the result's copy is not offered,
    // Ctrl+C goes to the focused view, which copies its own selection.
    connect(copyCommand, &QAction::triggered, this, [this] {
        if (columnsShown_ && view_ == FolderView::AllFiles && Table1) {
            copyTableRows(Table1->selectedRowsText());
            return;
        }
        if (Columns->hasFocus() && Columns->copySelectedRows())
            return;
        if (display->hasFocus() && display->textCursor().hasSelection()) {
            display->copy();
            return;
        }
        Command2_Click();
    });
    createAttachmentCommand();
    updateCommands();
}

void Form1::updateCommands()
{
    // The one place that says what can be pressed. The unconverted view and the settings
    // panel each hide the columns, so neither opens over the other.
    // While the table shows, Copy is the selected rows'; the decoded file is out of sight.
    const bool tableShown = columnsShown_ && view_ != FolderView::OneFile;
    copyCommand->setEnabled(tableShown ? view_ == FolderView::AllFiles && tableCopyOffered_ : copyOffered_);
    viewCommand->setEnabled(unconvertedShown_ || (resultUsable_ && !panelShown_));
    settingsCommand->setEnabled(panelShown_ || (settingsOffered_ && !unconvertedShown_));
    // Nor do the decoded file's other commands: they would act on a file the user is not
    // looking at (Delete on a row would remove another file).
    saveCommand->setEnabled(resultUsable_ && !tableShown);
    // In the table, Remove and Print are the selected rows'.
    const bool rowsSelected = view_ == FolderView::AllFiles && Table1 && Table1->selectionModel()->hasSelection();
    removeCommand->setEnabled(tableShown ? rowsSelected : resultUsable_);
    printCommand->setEnabled(tableShown ? rowsSelected : resultPrintable_);
    attachmentCommand->setEnabled(resultUsable_ && columnsShown_ && view_ == FolderView::OneFile && currentFilePart());
    Find1->setAvailable(columnsShown_ && view_ == FolderView::OneFile);
    if (Find2)
        Find2->setAvailable(columnsShown_ && view_ == FolderView::AllFiles);
    if (exportShownCommand)
        exportShownCommand->setEnabled(columnsShown_ && view_ == FolderView::AllFiles && !(Export1 && Export1->running()));
    viewCommand->setText(windowText(unconvertedShown_ ? commandwords::kViewConverted : commandwords::kViewUnconverted));
    settingsCommand->setText(windowText(panelShown_ ? commandwords::kHideSettings : commandwords::kShowSettings));
}

void Form1::orderTabs()
{
    // From the exit button through the lists, the copy button and the icons to the columns,
    // then the unconverted text and the settings panel where they are shown.
    QWidget *const order[] = {Command1, Drive1, Dir1, Filter1->FilterText, File1, Command2, voiroff, voiron,
                              bruleoff, Picture4, Picture3, picoff, picon, Picture2,
                              OneFileButton, AllFilesButton, SummaryButton, Find1->FindText, Columns, display, SSTab1};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void Form1::followSize()
{
    // Larger than designed, the file list and the two columns take the extra room; what lies
    // under them moves down, and what spans the right-hand side widens with it.
    // A left column dragged wider widens its lists and buttons; everything right of it moves
    // over and the columns give up that width.
    using S = Growth::Shares;
    const std::pair<QWidget *, S> shares[] = {
        {Shape1, {0, 0, 0, 1, true}},
        {Drive1, {0, 0, 0, 0, true}},
        {Dir1, {0, 0, 0, 0, true}},
        {Filter1, {0, 0, 0, 0, true}},
        {File1, {0, 0, 0, 1, true}},
        {Command2, {0, 1, 0, 0, true}},
        {Command1, {0, 1, 0, 0, true}},
        {Splitter1, {0, 0, 0, 1}},
        {Frame2, {0, 0, 1, 0}},
        {voiroff, {}}, {voiron, {}}, {bruleoff, {}}, {bruleon, {}}, {Picture4, {}}, {Picture3, {}},
        {picoff, {}}, {picon, {}}, {Picture2, {}},
        {Label4, {}},
        {Question, {0, 0, kQuestionShare, 1}},
        {Reponse, {kQuestionShare, 0, 1 - kQuestionShare, 1}},
        {Label5, {kQuestionShare, 0, 0, 0}},
        {Find1, {1, 0, 0, 0}},
        {ViewSwitch, {1, 0, 0, 0}},
        {lab7, {0, 0, 1, 0}},
        {display, {0, 0, 1, 1}},
        {SSTab1, {0.5, 0.5, 0, 0}}, // stays in the middle of the columns' place
        {Label6, {0, 1, 0, 0}},
        {PBar1, {0, 1, 1, 0}},
    };
    for (const auto &[widget, share] : shares)
        growth_.follow(widget, share);
    for (QLabel *caption : text9)
        growth_.follow(caption, {});
}

void Form1::placeControls()
{
    growth_.grow(size() - kDesignSize, leftColumnWidth_ - kLeftColumnDesignWidth);
    placeColumns();
    if (focusRing_)
        focusRing_->surround();
}

void Form1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

void Form1::Splitter1_Drag(int dx)
{
    // The columns keep at least their design width: the column takes at most the room the
    // window has beyond its design size.
    const int widest = kLeftColumnDesignWidth + std::max(0, width() - kDesignSize.width());
    leftColumnWidth_ = std::clamp(dragStartWidth_ + dx, kLeftColumnDesignWidth, widest);
    placeControls();
}

void Form1::createLeftColumn()
{
    // Drive, directory and file lists with their labels, and the two buttons under them.
    Shape1 = new RoundedBorder(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(twipRect(60, 120, 2295, 6495));
    Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);

    const QFont labelFont = sansFont(9.75);
    Label1 = makeLabel(this, "Label1", windowText("Select the drive"), twipRect(165, 240, 1380, 240), labelFont, kBlue);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(twipRect(165, 600, 2055, 315));
    Label2 = makeLabel(this, "Label2", windowText("Select the directory"), twipRect(165, 1050, 1710, 240), labelFont, kBlue);
    Dir1 = new DirectoryList(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setGeometry(twipRect(165, 1440, 2055, 1605));
    Label3 = makeLabel(this, "Label3", windowText("Click the file to decode"), twipRect(165, 3120, 2010, 240), labelFont, kBlue);
    File1 = new FileList(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setGeometry(twipRect(165, 3840, 2055, 1455));
    Filter1 = new FolderFilter(*File1, this);
    Filter1->setGeometry(twipRect(165, 3480, 2055, 360)); // the field, and the bar under it
    // Each list is named, for a screen reader, by the label above it, its buddy.
    for (const auto &[label, list] : {std::pair<QLabel *, QWidget *>{Label1, Drive1}, {Label2, Dir1}, {Label3, File1}}) {
        label->setBuddy(list);
        list->setAccessibleName(label->text());
    }
    for (QWidget *list : {static_cast<QWidget *>(Drive1), static_cast<QWidget *>(Dir1),
                          static_cast<QWidget *>(File1)}) {
        QPalette palette = list->palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        list->setPalette(palette);
    }

    Command2 = new QPushButton(windowText(commandwords::kCopyButton), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(twipRect(165, 5520, 2055, 375));
    Command2->setFont(sansFont(9.75, true));
    Command2->setEnabled(false);
    Command1 = new QPushButton(windowText(commandwords::kExitButton), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipRect(165, 6000, 2055, 375));
    Command1->setFont(sansFont(9.75, true));

    // The handle in the gap between the red border and the columns' boxes.
    Splitter1 = new SplitterHandle(this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    const int gapLeft = twipsToPixels(60 + 2295);
    Splitter1->setGeometry(gapLeft, 0, twipsToPixels(2475) - gapLeft, kDesignSize.height());
    Splitter1->setAccessibleName(windowText("Width of the lists"));
}

void Form1::createIconRow()
{
    // The frame, the icon buttons drawn on it and the captions under them.
    Frame2 = new QGroupBox(windowText("file managing and general settings"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(twipRect(2490, 90, 6705, 930));
    setTextColour(Frame2, kBlue);

    const IconEntry icons[] = {
        {&Form1::voiroff, "voiroff", "view", twipRect(3045, 300, 480, 480), commandwords::kViewUnconverted,
         "The file's own text, before it was decoded", false, true},
        {&Form1::voiron, "voiron", "view-back", twipRect(3045, 300, 480, 480), commandwords::kViewConverted,
         "Back to the questions and answers", true, false},
        {&Form1::bruleoff, "bruleoff", "remove", twipRect(4455, 285, 480, 480), commandwords::kRemove,
         "Deletes the decoded file and goes on with the next, Delete", false, true},
        {&Form1::Picture4, "Picture4", "save", twipRect(5625, 285, 480, 480), commandwords::kSave,
         "Writes the decoded text under a new name, Ctrl+S", false, true},
        {&Form1::Picture3, "Picture3", "print", twipRect(6345, 270, 480, 480), commandwords::kPrint,
         "Prints a report of the decoded file, Ctrl+P", false, true},
        {&Form1::picoff, "picoff", "settings", twipRect(7275, 285, 480, 480), commandwords::kShowSettings,
         "Layout, letter case and colours", true, true},
        {&Form1::picon, "picon", "settings-close", twipRect(7275, 285, 480, 480), commandwords::kHideSettings,
         "Back to the questions and answers", true, false},
        {&Form1::Picture2, "Picture2", "help", twipRect(8355, 270, 480, 480), commandwords::kHelp,
         "The help, in a window of its own, F1", true, true},
    };
    for (const IconEntry &entry : icons) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(entry.name));
        button->setAutoRaise(true);
        button->setIcon(pictureIcon(QString::fromLatin1(entry.picture)));
        button->setIconSize(QSize(32, 32));
        button->setGeometry(entry.place);
        button->setToolTip(windowText(entry.caption));
        button->setAccessibleName(windowText(entry.caption));
        button->setAccessibleDescription(windowText(entry.description));
        button->setEnabled(entry.enabled);
        button->setVisible(entry.shown);
        this->*entry.member = button;
    }
    bruleon = new QLabel(this);
    bruleon->setObjectName(QStringLiteral("bruleon"));
    bruleon->setPixmap(picture(QStringLiteral("removing"), devicePixelRatioF()));
    bruleon->setAlignment(Qt::AlignCenter);
    bruleon->setGeometry(twipRect(4455, 285, 480, 480));
    bruleon->hide();

    const CaptionEntry captions[] = {
        {ViewCaption, twipRect(2625, 765, 1335, 225), &Form1::voiroff, false, false},
        {RemoveCaption, twipRect(4050, 765, 1335, 225), &Form1::bruleoff, false, false},
        {SaveCaption, twipRect(5565, 765, 720, 225), &Form1::Picture4, false, false},
        {PrintCaption, twipRect(6435, 765, 375, 225), &Form1::Picture3, false, false},
        {SettingsCaption, twipRect(6975, 765, 1125, 225), &Form1::picoff, true, true},
        {HelpCaption, twipRect(8130, 765, 975, 225), &Form1::Picture2, true, true},
    };
    for (const CaptionEntry &entry : captions) {
        // It says what its icon's button says: a screen reader meets each command once.
        auto *caption = new DecorativeLabel((this->*entry.icon)->toolTip(), this);
        caption->setObjectName(QStringLiteral("text9_%1").arg(entry.index));
        caption->setGeometry(entry.place);
        caption->setAlignment(entry.centred ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
        // A caption longer than its place (a translation's) widens about its centre.
        if (caption->sizeHint().width() > entry.place.width()) {
            const int width = caption->sizeHint().width();
            caption->setGeometry(entry.place.center().x() - width / 2, entry.place.y(), width, entry.place.height());
            caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        }
        caption->setEnabled(entry.enabled);
        text9[std::size_t(entry.index)] = caption;
    }
}

void Form1::createColumns()
{
    // The two columns with their headings, the unconverted view and the progress bar.
    const QFont headingFont = serifFont(14.25);
    Label4 = makeLabel(this, "Label4", windowText(kQuestionsHeading), twipRect(2490, 1125, 1320, 315), headingFont, kRed);
    Label5 = makeLabel(this, "Label5", windowText(kAnswersHeading), twipRect(4890, 1125, 1335, 315), headingFont, kRed);
    Columns = new PairView(this);
    Columns->setObjectName(QStringLiteral("Columns"));
    hideTableCornerFromScreenReaders(Columns); // before anything asks a screen reader's view of it
    Columns->setAccessibleName(windowText("Questions and answers"));
    Label4->setBuddy(Columns);
    QFont font = Columns->font();
    font.setStyleStrategy(QFont::PreferNoShaping); // ligatures would not make the text clearer
    Columns->setFont(font);
    Question = makeBox(this, "Question", twipRect(2475, 1575, 2295, 4455));
    Reponse = makeBox(this, "Reponse", twipRect(4875, 1575, 4455, 4455));
    ColumnGap = new QWidget(this);
    ColumnGap->setObjectName(QStringLiteral("ColumnGap"));
    ColumnGap->setAttribute(Qt::WA_TransparentForMouseEvents);
    ColumnGap->setAutoFillBackground(true);
    Find1 = new ColumnFind(*Columns, this);
    Find1->setGeometry(twipRect(6330, 1125, 3000, 345));
    connect(Columns, &PairView::copyText, this, [this](const QString &text) { clipboard_.setText(text); });
    connect(Columns, &PairView::copyRows, this, [this](const std::vector<int> &rows) {
        clipboard_.setText(textOf(resultLines(decoded_.result, rows, runSettings_)));
    });

    lab7 = new DecorativeLabel(windowText("This is the file before it was converted with Velquor !"), this);
    lab7->setObjectName(QStringLiteral("lab7"));
    lab7->setGeometry(twipRect(2685, 2445, 6615, 315));
    lab7->setFont(headingFont);
    lab7->setAlignment(Qt::AlignCenter);
    setTextColour(lab7, kRed);
    lab7->hide();

    display = new UnconvertedView(this);
    display->setObjectName(QStringLiteral("display"));
    display->setGeometry(twipRect(2730, 3000, 6525, 855));
    display->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    display->setFont(sansFont(9.75));
    display->setTabChangesFocus(true); // nothing can be typed into the unconverted text
    display->hide();
    lab7->setBuddy(display);
    display->setAccessibleName(lab7->text()); // names the unconverted text for a screen reader

    Label6 = makeLabel(this, "Label6", windowText("processing file"), twipRect(2520, 6045, 1455, 255), sansFont(9.75), Qt::black);
    PBar1 = new QProgressBar(this);
    PBar1->setObjectName(QStringLiteral("PBar1"));
    PBar1->setGeometry(twipRect(2520, 6360, 6855, 255));
    PBar1->setRange(0, 100);
    PBar1->setValue(0);
    PBar1->setTextVisible(false);
    Label6->setBuddy(PBar1);
    PBar1->setAccessibleName(Label6->text());

    // Stacking: the answers' heading over the questions', the boxes' frames over the rows,
    // the icons over their frame.
    Label5->raise();
    Reponse->raise();
    for (QWidget *icon : {static_cast<QWidget *>(voiroff), static_cast<QWidget *>(voiron),
                          static_cast<QWidget *>(bruleoff), static_cast<QWidget *>(bruleon),
                          static_cast<QWidget *>(Picture4), static_cast<QWidget *>(Picture3),
                          static_cast<QWidget *>(picoff), static_cast<QWidget *>(picon),
                          static_cast<QWidget *>(Picture2)})
        icon->raise();
}

void Form1::createSettingsPanel()
{
    // The tabbed panel of layout, letter case and colours, hidden until asked for.
    SSTab1 = new SettingsPanel(this, dialogs_);
    SSTab1->setGeometry(twipRect(2640, 1680, 6615, 3375));
    SSTab1->hide();
}

void Form1::connectHandlers()
{
    connect(Drive1, &DriveList::driveChanged, this, &Form1::Drive1_Change, Qt::DirectConnection);
    connect(Dir1, &DirectoryList::pathChanged, this, &Form1::Dir1_Change, Qt::DirectConnection);
    connect(Dir1, &DirectoryList::clicked, this, &Form1::Dir1_Click, Qt::DirectConnection);
    connect(Dir1, &DirectoryList::gotFocus, this, &Form1::Dir1_GotFocus, Qt::DirectConnection);
    connect(File1, &FileList::clicked, this, &Form1::File1_Click, Qt::DirectConnection);
    // The decoded file left its folder: its columns stay to be read, but no command can act.
    connect(File1, &FileList::selectedFileLeft, this, &Form1::File1_SelectedFileLeft);
    connect(File1, &FileList::directoryGone, this, &Form1::File1_DirectoryGone);
    connect(File1, &FileList::followed, Dir1, &DirectoryList::showSubdirectories);
    connect(Splitter1, &SplitterHandle::dragStarted, this,
            [this] { dragStartWidth_ = kLeftColumnDesignWidth + growth_.panel(); });
    connect(Splitter1, &SplitterHandle::dragged, this, &Form1::Splitter1_Drag);

    connect(SSTab1, &SettingsPanel::layoutChosen, this, &Form1::applyLayout);
    connect(SSTab1, &SettingsPanel::letterCaseChosen, this, &Form1::applyLetterCase);
    connect(SSTab1, &SettingsPanel::coloursChosen, this, &Form1::applyColours);
}

void Form1::centreOnScreen()
{
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
}

void Form1::closeEvent(QCloseEvent *event)
{
    if (Export1)
        Export1->cancel(); // nothing written: the window, destroyed, waits for it to end
    WriteRegistry();
    event->accept();
}

// ---- result commands ----

void Form1::setResultCommandsEnabled(bool enabled)
{
    resultUsable_ = enabled;
    resultPrintable_ = enabled;
    copyOffered_ = enabled;
    settingsOffered_ = enabled;
    updateCommands();
}

void Form1::EnableIcon()
{
    setResultCommandsEnabled(true);
}

void Form1::DisableIcon()
{
    setResultCommandsEnabled(false);
    Columns->clearPairs();
}

// ---- settings ----

StoredSettings Form1::currentSettings() const
{
    StoredSettings s;
    static_cast<RunSettings &>(s) = runSettings_;
    static_cast<ColumnColours &>(s) = colours;
    s.DirectoryDefault = DirectoryDefault;
    s.caseKeysBothSet = caseKeysBothSet_;
    return s;
}

void Form1::ReadRegistry()
{
    const StoredSettings s = settings_.read();
    runSettings_ = s;
    caseKeysBothSet_ = s.caseKeysBothSet;
    colours = s;
    DirectoryDefault = s.DirectoryDefault;
    leftColumnWidth_ = settings_.leftPanelWidth(kLeftColumnDesignWidth);
    placeControls();
}

void Form1::WriteRegistry()
{
    // The program still ends; the user learns that the next start will not remember.
    if (!settings_.write(currentSettings(), leftColumnWidth_, view_))
        dialogs_.messageBox(windowText(kSettingsNotStored), MessageButtons::Ok, kAppTitle);
}

bool Form1::showDirectory(const QString &path)
{
    // A directory on a volume that is not ready cannot be shown, even when it can be listed.
    return Drive1->volumeSource().isReadable(volumeRootOf(Drive1->volumes(), path)) && Dir1->setPath(path);
}

// The window as the start configuration sets it up: its lists, layout, case and colours.
class Form1::Start final : public StartTarget {
public:
    explicit Start(Form1 &window) : w_(window) {}
    void setDrive(const QString &path) override { w_.Drive1->setDrive(path); }
    bool setDirectory(const QString &path) override { return w_.showDirectory(path); }
    void pressLayout(bool answersOnly) override
    {
        answersOnly ? w_.SSTab1->Command4_Click() : w_.SSTab1->Command5_Click();
    }
    void pressCase(LetterCase letterCase) override
    {
        switch (letterCase) {
        case LetterCase::Upper:
            return w_.SSTab1->Command6_Click();
        case LetterCase::Lower:
            return w_.SSTab1->Command7_Click();
        case LetterCase::Mixed:
            return w_.SSTab1->Command3_Click();
        }
    }
    void applyColours(ColourValue back, ColourValue fore) override
    {
        w_.setColumnColours(toQColor(back), toQColor(fore));
    }
    void showEmptyRoot(const QString &) override
    {
        w_.Dir1->clear();
        w_.File1->clearList();
    }

private:
    Form1 &w_;
};

void Form1::SystemConfig()
{
    StoredSettings s = currentSettings();
    Start start(*this);
    applyStartConfiguration(start, s, systemRootPath());
    DirectoryDefault = s.DirectoryDefault;
}

void Form1::setColumnsVisible(bool visible)
{
    columnsShown_ = visible;
    const bool oneFile = view_ == FolderView::OneFile;
    Find1->setAvailable(visible && oneFile);
    if (Find2)
        Find2->setAvailable(visible && view_ == FolderView::AllFiles);
    Label4->setVisible(visible && oneFile);
    Label5->setVisible(visible && oneFile);
    if (Count1)
        Count1->setVisible(visible && view_ == FolderView::AllFiles);
    placeColumns();
}

void Form1::placeColumns()
{
    // The answer box alone covers the question box in the answers-only layout; otherwise the
    // view spans both boxes and the window's grey shows between them.
    const bool both = !runSettings_.AnswersOnly;
    const QRect question = Question->geometry();
    const QRect answer = Reponse->geometry();
    const int inset = Reponse->frameWidth() + kTextMargin;
    if (both) {
        Columns->setGeometry(question.left(), answer.top(), answer.right() + 1 - question.left(), answer.height());
        Columns->setBoxes(question.width(), answer.left() - question.left(), inset);
    } else {
        Columns->setGeometry(answer);
        Columns->setBoxes(0, 0, inset);
    }
    ColumnGap->setGeometry(question.right() + 1, answer.top(), answer.left() - question.right() - 1, answer.height());
    const bool oneFile = view_ == FolderView::OneFile;
    Columns->setVisible(columnsShown_ && oneFile);
    Reponse->setVisible(columnsShown_ && oneFile);
    Question->setVisible(columnsShown_ && oneFile && both);
    ColumnGap->setVisible(columnsShown_ && oneFile && both);
    if (Table1) {
        // Over both boxes' place, whichever layout is in force.
        const int left = std::min(question.left(), answer.left());
        const QRect place(left, answer.top(), answer.right() + 1 - left, answer.height());
        Table1->setGeometry(place);
        Table1->setVisible(columnsShown_ && view_ == FolderView::AllFiles);
        if (Summary1) {
            Summary1->setGeometry(place);
            Summary1->setVisible(columnsShown_ && view_ == FolderView::Summary);
        }
    }
}

void Form1::designAnswerBox(bool answersOnly)
{
    // Answers only: the answer box over both boxes' place, growing by both their shares.
    const QRect box = growth_.design(Reponse);
    const QRect label = growth_.design(Label5);
    const int left = answersOnly ? 166 : 326;
    const double share = answersOnly ? 0 : kQuestionShare;
    growth_.redesign(Reponse, QRect(left, box.y(), answersOnly ? 454 : 297, box.height()), {share, 0, 1 - share, 1});
    growth_.redesign(Label5, QRect(left, label.y(), label.width(), label.height()), {share, 0, 0, 0});
}

// ---- the decoding run ----

bool Form1::ReadLines()
{
    // Read, decode, show: the file the lists select, with the settings in force.
    QElapsedTimer run;
    run.start();
    cells_->clearDisplayText();
    const QString directory = Dir1->path();
    decoded_ = DecodedFile();
    decoded_.FilePath = joinPath(directory, File1->fileName());
    decoded_.FileName = File1->fileName();
    DirectoryDefault = directory;
    // Read through the directory held open: the commands act on the file in it, whatever is
    // put in the place of the directory's path later.
    auto opened = std::make_shared<const OpenDirectory>(directory);
    QByteArray bytes;
    FileStamp stamp;
    const bool read = opened->read(decoded_.FileName, kMaxFileBytes, bytes, stamp) == ReadStatus::Ok;
    // The unconverted text is made only for its view shown: otherwise nothing holds it, and
    // the view reads the file again when it is asked for (a text of 16 MiB kept for a view
    // seldom looked at was a third of the memory a click took).
    const bool displayShown = unconvertedShown_;
    if (read)
        decoded_.result = convert(std::move(bytes), runSettings_, ConversionParts{displayShown, true, false});
    decoded_.settings = runSettings_;
    bytes = QByteArray(); // the file's bytes go before the rows are laid out
    if (!read || !decoded_.result.valid()) {
        decoded_.result = ConversionResult();
        dialogs_.messageBox(windowText(kInvalidFile), MessageButtons::Ok, kAppTitle);
        DisableIcon();
        return false;
    }
    decoded_.FileStamp = stamp;
    decoded_.FileDirectory = std::move(opened);
    if (displayShown)
        cells_->setDisplayText(std::exchange(decoded_.result.RawText, QByteArray()));
    // The columns' rows are the view's alone: nothing else reads them, and a second table of
    // 100,000 pairs would cost as much as the texts it shares.
    cells_->setPairs(std::move(decoded_.result.shown));
    // A file decoded within a frame leaves the bar alone: each value it takes repaints it.
    if (run.hasExpired(kFrameMs))
        PBar1->setValue(PBar1->maximum());
    return true;
}

const QByteArray &Form1::resultText()
{
    ConversionResult &result = decoded_.result;
    if (result.Resu.isEmpty() && result.valid() && !result.pairs.empty()) {
        std::vector<int> everyRow(result.pairs.size());
        std::iota(everyRow.begin(), everyRow.end(), 0);
        result.Resu = resultLines(result, everyRow, decoded_.settings);
    }
    return result.Resu;
}

} // namespace velquor
