#include "settingspanel.h"
#include "translation.h"

#include "decorative.h"
#include <QStackedWidget>

#include "colours.h"
#include "looks.h"
#include "settingsstore.h"
#include "windowdialogs.h"

#include <QTabBar>

namespace velquor {
namespace {

// Places are given from the panel's top-left corner, the row of tabs included; a page
// starts `top` pixels below it.
QRect pagePlace(int left, int top, int width, int height, int pageTop)
{
    // The offset is subtracted after twipRect because it is in pixels, unlike the four numbers
    // passed in. With pageTop 30, a rectangle whose converted y is 64 lands at y 34 on the page; x
    // and the size are untouched.
    return twipRect(left, top, width, height).translated(0, -pageTop);
}

QPushButton *optionButton(QWidget *page, const char *name, const QString &caption, QRect place)
{
    auto *button = new QPushButton(caption, page);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(sansFont(8.25, true));
    button->setGeometry(place);
    return button;
}

QLabel *indicator(QWidget *page, const char *name, QRect place, bool shown)
{
    auto *label = new QLabel(page);
    label->setObjectName(QString::fromLatin1(name));
    // The picture is requested for the label's pixel ratio at construction and is not requested
    // again here if that ratio changes later.
    label->setPixmap(picture(QStringLiteral("chosen"), label->devicePixelRatioF()));
    label->setGeometry(place);
    label->setVisible(shown);
    return label;
}

QFrame *swatch(QWidget *page, const char *name, QRect place)
{
    auto *frame = new QFrame(page);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(1);
    // A child widget does not paint its own background by default, so without this the Window
    // colour given by setSwatch would not show.
    frame->setAutoFillBackground(true);
    frame->setGeometry(place);
    return frame;
}

void setSwatch(QFrame *swatch, const QColor &colour)
{
    // Starting from a copy of the swatch's palette changes the Window role alone and keeps the
    // other roles.
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, colour);
    swatch->setPalette(palette);
}

} // namespace

DisplayTab::DisplayTab(QWidget *parent, int top) : QWidget(parent)
{
    viewer2 = indicator(this, "viewer2", pagePlace(600, 960, 480, 480, top), false);
    Command4 = optionButton(this, "Command4", windowText("View Answers... only"),
                            pagePlace(1680, 960, 4695, 615, top));
    viewer1 = indicator(this, "viewer1", pagePlace(600, 2160, 480, 480, top), true);
    Command5 = optionButton(this, "Command5", windowText("View both   Questions ?  and  Answers..."),
                            pagePlace(1680, 2160, 4695, 615, top));
    Command5->setEnabled(false);
}

FontTab::FontTab(QWidget *parent, int top) : QWidget(parent)
{
    viewer3 = indicator(this, "viewer3", pagePlace(600, 720, 480, 480, top), false);
    Command6 = optionButton(this, "Command6", windowText("Upper case only"),
                            pagePlace(1680, 720, 4695, 495, top));
    viewer4 = indicator(this, "viewer4", pagePlace(600, 1560, 480, 480, top), false);
    Command7 = optionButton(this, "Command7", windowText("Lower case only"),
                            pagePlace(1680, 1560, 4695, 495, top));
    viewer5 = indicator(this, "viewer5", pagePlace(600, 2400, 480, 480, top), false);
    Command3 = optionButton(this, "Command3", windowText("Mixed (default)"),
                            pagePlace(1680, 2400, 4695, 495, top));
    Command3->setEnabled(false);
}

ColorTab::ColorTab(QWidget *parent, int top) : QWidget(parent)
{
    Command8 = optionButton(this, "Command8", windowText("Change background color"),
                            pagePlace(960, 720, 4935, 495, top));
    BackC = swatch(this, "BackC", pagePlace(4920, 800, 735, 350, top));
    Command9 = optionButton(this, "Command9", windowText("Change foreground color"),
                            pagePlace(960, 1560, 4935, 495, top));
    ForeC = swatch(this, "ForeC", pagePlace(4920, 1630, 735, 350, top));
    Command10 = optionButton(this, "Command10", windowText("Default"),
                             pagePlace(960, 2400, 4935, 495, top));
    // The swatches sit on their buttons' right ends.
    BackC->raise();
    ForeC->raise();
}

SettingsPanel::SettingsPanel(QWidget *parent, WindowDialogs &dialogs) : QTabWidget(parent), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("SSTab1"));
    const int top = tabBar()->sizeHint().height();
    display = new DisplayTab(this, top);
    font = new FontTab(this, top);
    color = new ColorTab(this, top);
    addTab(display, windowText("Display"));
    addTab(font, windowText("Font"));
    addTab(color, windowText("Color"));
    setCurrentIndex(0);
    // A screen reader meets the page shown, not the other two behind it.
    if (auto *pages = findChild<QStackedWidget *>())
        showOnlyShownChildrenToScreenReaders(pages, QAccessible::LayeredPane);
    for (QWidget *page : {static_cast<QWidget *>(display), static_cast<QWidget *>(font),
                          static_cast<QWidget *>(color)}) {
        showOnlyShownChildrenToScreenReaders(page, QAccessible::PageTab); // its hidden pictures are not there
        page->setAutoFillBackground(true);
        QPalette palette = page->palette();
        palette.setColor(QPalette::Window, kWindowGrey);
        page->setPalette(palette);
    }
    viewer = {nullptr, display->viewer1, display->viewer2, font->viewer3, font->viewer4, font->viewer5};

    const std::pair<QPushButton *, void (SettingsPanel::*)()> handlers[] = {
        {display->Command4, &SettingsPanel::Command4_Click},
        {display->Command5, &SettingsPanel::Command5_Click},
        {font->Command6, &SettingsPanel::Command6_Click},
        {font->Command7, &SettingsPanel::Command7_Click},
        {font->Command3, &SettingsPanel::Command3_Click},
        {color->Command8, &SettingsPanel::Command8_Click},
        {color->Command9, &SettingsPanel::Command9_Click},
        {color->Command10, &SettingsPanel::Command10_Click},
    };
    for (const auto &[button, handler] : handlers)
        connect(button, &QAbstractButton::clicked, this, handler);
}

namespace {

// The choice just made is disabled as the one in force. Had it the focus, the focus would
// pass along the window's Tab chain and leave the panel: it goes to `stay`, a choice of the
// same tab that is still there to press.
class FocusKeeper {
public:
    // Must be constructed before any of the choices is disabled, because Qt takes the focus away
    // from a widget as it is disabled and hasFocus() would then be false.
    explicit FocusKeeper(std::initializer_list<QWidget *> choices)
    {
        for (QWidget *choice : choices)
            had_ = had_ || choice->hasFocus();
    }
    // Call this after the buttons have their new enabled states, since a disabled `stay` is passed
    // over. If none of the choices had the focus, it is left where it is.
    void keepOn(QWidget *stay) const
    {
        if (had_ && stay->isEnabled())
            stay->setFocus(Qt::OtherFocusReason);
    }

private:
    bool had_ = false;
};

} // namespace

void DisplayTab::showLayout(bool answersOnly)
{
    const FocusKeeper focus{Command4, Command5};
    Command4->setEnabled(!answersOnly);
    Command5->setEnabled(answersOnly);
    // The target is the button just enabled: with answersOnly true, Command4 is disabled and
    // Command5 may take the focus.
    focus.keepOn(answersOnly ? Command5 : Command4);
    viewer1->setVisible(!answersOnly);
    viewer2->setVisible(answersOnly);
}

void FontTab::showLetterCase(LetterCase letterCase)
{
    const FocusKeeper focus{Command6, Command7, Command3};
    Command6->setEnabled(letterCase != LetterCase::Upper);
    Command7->setEnabled(letterCase != LetterCase::Lower);
    Command3->setEnabled(letterCase != LetterCase::Mixed);
    // The target is never the choice just disabled: Upper goes to Command7, while Lower and Mixed
    // go to Command6.
    focus.keepOn(letterCase == LetterCase::Upper ? Command7 : Command6);
    viewer3->setVisible(letterCase == LetterCase::Upper);
    viewer4->setVisible(letterCase == LetterCase::Lower);
    viewer5->setVisible(letterCase == LetterCase::Mixed);
}

void ColorTab::showColours(const QColor &back, const QColor &fore)
{
    setSwatch(BackC, back);
    setSwatch(ForeC, fore);
}

void SettingsPanel::showColours(const QColor &back, const QColor &fore)
{
    // Both colours are kept because coloursChosen carries a pair: a handler that changes one sends
    // the other from here.
    back_ = back;
    fore_ = fore;
    color->showColours(back, fore);
}

void SettingsPanel::Command4_Click()
{
    // The page is updated before the signal, so a directly connected slot already finds the new
    // choice shown.
    display->showLayout(true);
    emit layoutChosen(true);
}

void SettingsPanel::Command5_Click()
{
    display->showLayout(false);
    emit layoutChosen(false);
}

void SettingsPanel::Command6_Click()
{
    font->showLetterCase(LetterCase::Upper);
    emit letterCaseChosen(LetterCase::Upper);
}

void SettingsPanel::Command7_Click()
{
    font->showLetterCase(LetterCase::Lower);
    emit letterCaseChosen(LetterCase::Lower);
}

void SettingsPanel::Command3_Click()
{
    font->showLetterCase(LetterCase::Mixed);
    emit letterCaseChosen(LetterCase::Mixed);
}

void SettingsPanel::Command8_Click()
{
    // An empty result emits nothing and leaves the colours as they were. Otherwise the text colour
    // is passed on unchanged, and Form1::applyColours stores only a colour that differs from its
    // setting.
    if (const std::optional<ColourValue> chosen = dialogs_.chooseColour(toColourValue(back_)))
        emit coloursChosen(toQColor(*chosen), fore_);
}

void SettingsPanel::Command9_Click()
{
    if (const std::optional<ColourValue> chosen = dialogs_.chooseColour(toColourValue(fore_)))
        emit coloursChosen(back_, toQColor(*chosen));
}

void SettingsPanel::Command10_Click()
{
    // Both defaults go out together without a dialog, and back_ and fore_ are not touched here.
    emit coloursChosen(toQColor(kDefaultBackColour), toQColor(kDefaultForeColour));
}

} // namespace velquor
