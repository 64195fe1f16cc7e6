// The settings panel's handlers: showing and hiding it, layouts, letter cases and colours.

#include "form1.h"

#include "colours.h"

#include <QGuiApplication>

namespace velquor {

void Form1::picoff_Click()
{
    picoff->hide();
    picon->show();
    text9[4]->setText(QStringLiteral("hide settings"));
    SSTab1->show();
    File1->setFocus();
    for (QWidget *w : {static_cast<QWidget *>(Label4), static_cast<QWidget *>(Label5),
                       static_cast<QWidget *>(Question), static_cast<QWidget *>(Reponse)})
        w->hide();
    voiroff->setEnabled(false);
    PBar1->setValue(0);
}

void Form1::picon_Click()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    picon->hide();
    picoff->show();
    text9[4]->setText(QStringLiteral("show settings"));
    SSTab1->hide();
    File1->setFocus();
    for (QWidget *w : {static_cast<QWidget *>(Label4), static_cast<QWidget *>(Label5),
                       static_cast<QWidget *>(Question), static_cast<QWidget *>(Reponse)})
        w->show();
    voiroff->setEnabled(true);
    DisRefresh();
    QGuiApplication::restoreOverrideCursor();
    PBar1->setValue(0);
}

void Form1::Command4_Click()
{
    Command2->setEnabled(true);
    SSTab1->display->Command4->setEnabled(false);
    SSTab1->display->Command5->setEnabled(true);
    SSTab1->viewer[1]->hide();
    SSTab1->viewer[2]->show();
    Label5->move(166, Label5->y());
    Reponse->setGeometry(166, Reponse->y(), 454, Reponse->height());
    conversion_.AnswersOnly = kTrue;
}

void Form1::Command5_Click()
{
    Command2->setEnabled(true);
    SSTab1->display->Command4->setEnabled(true);
    SSTab1->display->Command5->setEnabled(false);
    SSTab1->viewer[1]->show();
    SSTab1->viewer[2]->hide();
    Reponse->setGeometry(326, Reponse->y(), 297, Reponse->height());
    Label5->move(326, Label5->y());
    conversion_.AnswersOnly = kFalse;
}

void Form1::replaceColumnTexts(LetterCase letterCase)
{
    for (QPlainTextEdit *column : {Question, Reponse}) {
        const QString text = column->toPlainText();
        column->setPlainText(letterCase == LetterCase::Upper ? text.toUpper() : text.toLower());
    }
}

void Form1::Command6_Click()
{
    FontTab *tab = SSTab1->font;
    tab->Command3->setEnabled(true);
    tab->Command7->setEnabled(true);
    tab->Command6->setEnabled(false);
    SSTab1->viewer[3]->show();
    SSTab1->viewer[4]->hide();
    SSTab1->viewer[5]->hide();
    replaceColumnTexts(LetterCase::Upper);
    conversion_.UpperCaseOnly = kTrue;
    conversion_.LowerCaseOnly = kFalse;
}

void Form1::Command7_Click()
{
    FontTab *tab = SSTab1->font;
    tab->Command3->setEnabled(true);
    tab->Command6->setEnabled(true);
    tab->Command7->setEnabled(false);
    SSTab1->viewer[4]->show();
    SSTab1->viewer[3]->hide();
    SSTab1->viewer[5]->hide();
    replaceColumnTexts(LetterCase::Lower);
    conversion_.UpperCaseOnly = kFalse;
    conversion_.LowerCaseOnly = kTrue;
}

void Form1::Command3_Click()
{
    FontTab *tab = SSTab1->font;
    tab->Command3->setEnabled(false);
    tab->Command6->setEnabled(true);
    tab->Command7->setEnabled(true);
    SSTab1->viewer[5]->show();
    SSTab1->viewer[3]->hide();
    SSTab1->viewer[4]->hide();
    conversion_.UpperCaseOnly = kFalse;
    conversion_.LowerCaseOnly = kFalse;
}

void Form1::Command8_Click()
{
    const std::optional<ColourValue> chosen = dialogs_.chooseColour(BackColorSetting);
    if (!chosen)
        return;
    setColumnColours(toQColor(*chosen), Reponse->palette().color(QPalette::Text));
    BackColorSetting = toColourValue(Reponse->palette().color(QPalette::Base));
}

void Form1::Command9_Click()
{
    const std::optional<ColourValue> chosen = dialogs_.chooseColour(ForeColorSetting);
    if (!chosen)
        return;
    setColumnColours(Reponse->palette().color(QPalette::Base), toQColor(*chosen));
    ForeColorSetting = toColourValue(Reponse->palette().color(QPalette::Text));
}

void Form1::Command10_Click()
{
    setColumnColours(toQColor(0), toQColor(0x00FF00));
    ForeColorSetting = toColourValue(Question->palette().color(QPalette::Text));
    BackColorSetting = toColourValue(Question->palette().color(QPalette::Base));
}

} // namespace velquor
