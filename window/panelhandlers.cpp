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
    setColumnsVisible(false);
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
    setColumnsVisible(true);
    voiroff->setEnabled(true);
    DisRefresh();
    QGuiApplication::restoreOverrideCursor();
    PBar1->setValue(0);
}

// The option in force has its button disabled and its indicator shown.
void Form1::showLayout(bool answersOnly)
{
    Command2->setEnabled(true);
    SSTab1->display->Command4->setEnabled(!answersOnly);
    SSTab1->display->Command5->setEnabled(answersOnly);
    SSTab1->viewer[1]->setVisible(!answersOnly);
    SSTab1->viewer[2]->setVisible(answersOnly);
}

void Form1::showLetterCase(LetterCase letterCase)
{
    FontTab *tab = SSTab1->font;
    tab->Command6->setEnabled(letterCase != LetterCase::Upper);
    tab->Command7->setEnabled(letterCase != LetterCase::Lower);
    tab->Command3->setEnabled(letterCase != LetterCase::Mixed);
    SSTab1->viewer[3]->setVisible(letterCase == LetterCase::Upper);
    SSTab1->viewer[4]->setVisible(letterCase == LetterCase::Lower);
    SSTab1->viewer[5]->setVisible(letterCase == LetterCase::Mixed);
}

void Form1::Command4_Click()
{
    showLayout(true);
    designAnswerBox(true);
    conversion_->AnswersOnly = kTrue;
    placeColumns();
}

void Form1::Command5_Click()
{
    showLayout(false);
    designAnswerBox(false);
    conversion_->AnswersOnly = kFalse;
    placeColumns();
}

void Form1::replaceColumnTexts(LetterCase letterCase)
{
    Columns->pairs().applyCase(letterCase);
}

void Form1::Command6_Click()
{
    showLetterCase(LetterCase::Upper);
    replaceColumnTexts(LetterCase::Upper);
    conversion_->UpperCaseOnly = kTrue;
    conversion_->LowerCaseOnly = kFalse;
}

void Form1::Command7_Click()
{
    showLetterCase(LetterCase::Lower);
    replaceColumnTexts(LetterCase::Lower);
    conversion_->UpperCaseOnly = kFalse;
    conversion_->LowerCaseOnly = kTrue;
}

void Form1::Command3_Click()
{
    showLetterCase(LetterCase::Mixed); // the texts stay as they are
    conversion_->UpperCaseOnly = kFalse;
    conversion_->LowerCaseOnly = kFalse;
}

void Form1::Command8_Click()
{
    const std::optional<ColourValue> chosen = dialogs_.chooseColour(BackColorSetting);
    if (!chosen)
        return;
    setColumnColours(toQColor(*chosen), Columns->palette().color(QPalette::Text));
    BackColorSetting = toColourValue(Columns->palette().color(QPalette::Base));
}

void Form1::Command9_Click()
{
    const std::optional<ColourValue> chosen = dialogs_.chooseColour(ForeColorSetting);
    if (!chosen)
        return;
    setColumnColours(Columns->palette().color(QPalette::Base), toQColor(*chosen));
    ForeColorSetting = toColourValue(Columns->palette().color(QPalette::Text));
}

void Form1::Command10_Click()
{
    setColumnColours(toQColor(kDefaultBackColour), toQColor(kDefaultForeColour));
    ForeColorSetting = toColourValue(Columns->palette().color(QPalette::Text));
    BackColorSetting = toColourValue(Columns->palette().color(QPalette::Base));
}

} // namespace velquor
