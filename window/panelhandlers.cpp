// Showing and hiding the settings panel, and applying what the user chose on it.

#include "form1.h"
#include "translation.h"

#include "busypointer.h"
#include "commandwords.h"
#include "colours.h"

namespace velquor {

void Form1::picoff_Click()
{
    picoff->hide();
    picon->show();
    text9[SettingsCaption]->setText(windowText(commandwords::kHideSettingsCaption));
    SSTab1->show();
    File1->setFocus();
    setColumnsVisible(false);
    panelShown_ = true;
    updateCommands();
    PBar1->setValue(0);
}

void Form1::picon_Click()
{
    {
        const BusyPointer busy;
        picon->hide();
        picoff->show();
        text9[SettingsCaption]->setText(windowText(commandwords::kShowSettingsCaption));
        SSTab1->hide();
        File1->setFocus();
        setColumnsVisible(true);
        panelShown_ = false;
        updateCommands();
        DisRefresh();
    }
    PBar1->setValue(0);
}

// What the user chose on the panel, applied to the columns and the next run.

void Form1::applyLayout(bool answersOnly)
{
    copyOffered_ = true;
    updateCommands();
    designAnswerBox(answersOnly);
    runSettings_.AnswersOnly = answersOnly;
    placeColumns();
}

void Form1::applyLetterCase(LetterCase letterCase)
{
    if (letterCase != LetterCase::Mixed) // mixed leaves the texts as they are
        Columns->pairs().applyCase(letterCase);
    runSettings_.letterCase = letterCase;
    if (Table1)
        Table1->setLetterCase(letterCase);
    if (Summary1)
        Summary1->setLetterCase(letterCase);
    caseKeysBothSet_ = false; // a case chosen is stored as itself
}

void Form1::applyColours(const QColor &back, const QColor &fore)
{
    // Only the colour chosen becomes a setting; the other stays as it was stored.
    if (back != toQColor(colours.BackColorSetting))
        colours.BackColorSetting = toColourValue(back);
    if (fore != toQColor(colours.ForeColorSetting))
        colours.ForeColorSetting = toColourValue(fore);
    setColumnColours(back, fore);
}

void Form1::setColumnColours(const QColor &back, const QColor &fore)
{
    QPalette palette = Columns->palette();
    palette.setColor(QPalette::Base, back);
    palette.setColor(QPalette::Window, back); // the margins around the rows
    palette.setColor(QPalette::Text, fore);
    Columns->setPalette(palette);
    SSTab1->showColours(back, fore);
}

} // namespace velquor
