#pragma once

#include "colourvalue.h"
#include "conversion.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <array>

namespace velquor {

class WindowDialogs;

/// "Display": the layout of the columns.
class DisplayTab : public QWidget {
public:
    explicit DisplayTab(QWidget *parent, int top);
    /// The layout in force: its button disabled, its indicator shown.
    void showLayout(bool answersOnly);
    QLabel *viewer2;       // marks answers only as in force
    QPushButton *Command4; // "View Answers... only"
    QLabel *viewer1;       // marks both columns as in force
    QPushButton *Command5; // "View both   Questions ?  and  Answers..."
};

/// "Font": the letter case of the columns.
class FontTab : public QWidget {
public:
    explicit FontTab(QWidget *parent, int top);
    /// The letter case in force: its button disabled, its indicator shown.
    void showLetterCase(LetterCase letterCase);
    QLabel *viewer3;       // marks upper case as in force
    QPushButton *Command6; // "Upper case only"
    QLabel *viewer4;       // marks lower case as in force
    QPushButton *Command7; // "Lower case only"
    QLabel *viewer5;       // marks mixed case as in force
    QPushButton *Command3; // "Mixed (default)"
};

/// "Color": the colours of the columns.
class ColorTab : public QWidget {
public:
    explicit ColorTab(QWidget *parent, int top);
    /// The colours in force, in the swatches.
    void showColours(const QColor &back, const QColor &fore);
    QPushButton *Command8;  // "Change background color"
    QFrame *BackC;          // swatch of the background colour
    QPushButton *Command9;  // "Change foreground color"
    QFrame *ForeC;          // swatch of the text colour
    QPushButton *Command10; // "Default"
};

/// The settings panel that takes the place of the columns while it is shown. Its buttons
/// show the choice in force and say what the user chose; the window applies it.
class SettingsPanel : public QTabWidget {
    Q_OBJECT
public:
    SettingsPanel(QWidget *parent, WindowDialogs &dialogs);
    DisplayTab *display;
    FontTab *font;
    ColorTab *color;

    /// The indicator pictures' numbers in `viewer`; 0 is unused.
    enum Indicator { BothColumns = 1, AnswersOnly = 2, UpperCase = 3, LowerCase = 4, MixedCase = 5 };
    /// The indicator pictures by their number.
    std::array<QLabel *, 6> viewer{};

    // The buttons' handlers.
    void Command4_Click(); ///< answers only
    void Command5_Click(); ///< both columns
    void Command6_Click(); ///< upper case
    void Command7_Click(); ///< lower case
    void Command3_Click(); ///< mixed case
    void Command8_Click(); ///< asks for the background colour
    void Command9_Click(); ///< asks for the text colour
    void Command10_Click(); ///< the default colours

    /// The swatches show these colours, and the colour dialogs start from them.
    void showColours(const QColor &back, const QColor &fore);

signals:
    void layoutChosen(bool answersOnly);
    void letterCaseChosen(velquor::LetterCase letterCase);
    void coloursChosen(const QColor &back, const QColor &fore);

private:
    WindowDialogs &dialogs_;
    QColor back_;
    QColor fore_;
};

} // namespace velquor
