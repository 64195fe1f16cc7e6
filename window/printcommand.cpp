// The print command: the report of the decoded file on a printer the user chooses.

#include "form1.h"
#include "translation.h"

#include "files.h"
#include "reportprinter.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>

namespace velquor {

void Form1::Picture3_Click()
{
    QPrinter printer(QPrinter::HighResolution);
    // The print job, and a PDF's title, carry the decoded file's name.
    printer.setDocName(shownPath(QFileInfo(decoded_.FilePath).fileName()));
    if (!dialogs_.choosePrinter(printer))
        return; // cancelled: nothing printed, nothing said
    File1->setFocus();

    ReportInput input;
    input.pairs = decoded_.result.pairs;
    input.answerColumn = decoded_.result.printColumn;
    input.fileName = shownPath(File1->fileName());
    input.directory = shownPath(QDir::toNativeSeparators(Dir1->path()));
    const ReportGrid grid = gridOf(printer);
    input.printerWidth = grid.printerWidth;
    input.linesPerPage = grid.linesPerPage;
    if (!printReport(printer, layoutReport(input)))
        dialogs_.messageBox(windowText("The report could not be printed"), MessageButtons::Ok, kAppTitle);
}

} // namespace velquor
