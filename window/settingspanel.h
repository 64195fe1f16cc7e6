#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <array>

namespace velquor {

/// "Display": the layout of the columns.
class DisplayTab : public QWidget {
public:
    explicit DisplayTab(QWidget *parent, int top);
    QLabel *viewer2;       // marks answers only as in force
    QPushButton *Command4; // "View Answers... only"
    QLabel *viewer1;       // marks both columns as in force
    QPushButton *Command5; // "View both   Questions ?  and  Answers..."
};

/// "Font": the letter case of the columns.
class FontTab : public QWidget {
public:
    explicit FontTab(QWidget *parent, int top);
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
    QPushButton *Command8;  // "Change background color"
    QFrame *BackC;          // swatch of the background colour
    QPushButton *Command9;  // "Change foreground color"
    QFrame *ForeC;          // swatch of the text colour
    QPushButton *Command10; // "Default"
};

/// The settings panel that takes the place of the columns while it is shown.
class SettingsPanel : public QTabWidget {
public:
    explicit SettingsPanel(QWidget *parent);
    DisplayTab *display;
    FontTab *font;
    ColorTab *color;
    /// The indicator pictures by their number, 1 to 5 (0 is unused).
    std::array<QLabel *, 6> viewer{};
};

/// Colours a swatch.
void setSwatch(QFrame *swatch, const QColor &colour);

} // namespace velquor
