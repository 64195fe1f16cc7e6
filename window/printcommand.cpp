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
    if (!decoded_.FileDirectory)
        return; // nothing decoded: no report without a file to name
    QPrinter printer(QPrinter::HighResolution);
    // The print job, and a PDF's title, carry the decoded file's name.
    printer.setDocName(shownPath(QFileInfo(decoded_.FilePath).fileName()));
    if (!dialogs_.choosePrinter(printer))
        return; // cancelled: nothing printed, nothing said
    File1->setFocus();

    ReportInput input;
    input.pairs = decoded_.result.pairs;
    input.answerColumn = decoded_.result.printColumn;
    // The file the columns show, wherever the lists are now and even once Save as took it.
    input.fileName = shownPath(decoded_.FileName);
    input.directory = shownPath(QDir::toNativeSeparators(decoded_.FileDirectory->path()));
    const ReportGrid grid = gridOf(printer);
    input.printerWidth = grid.printerWidth;
    input.linesPerPage = grid.linesPerPage;
    if (!printReport(printer, layoutReport(input)))
        dialogs_.messageBox(windowText("The report could not be printed"), MessageButtons::Ok, kAppTitle);
}

} // namespace velquor
