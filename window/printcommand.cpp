// The print command: the report of the decoded file on a printer the user chooses.

#include "form1.h"

#include "reportprinter.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>

namespace velquor {

void Form1::Picture3_Click()
{
    QPrinter printer(QPrinter::HighResolution);
    // The print job, and a PDF's title, carry the decoded file's name.
    printer.setDocName(QFileInfo(conversion_->FilePath).fileName());
    if (!dialogs_.choosePrinter(printer))
        return; // cancelled: nothing printed, nothing said
    File1->setFocus();

    const Conversion &c = *conversion_;
    ReportInput input;
    for (int i = 0; i < c.shownPairs(); ++i) {
        input.questions << QString::fromUtf8(c.Questions[std::size_t(i)]);
        input.answers << QString::fromUtf8(c.Answers[std::size_t(i)]);
    }
    input.answerColumn = c.printColumn();
    input.fileName = File1->fileName();
    input.directory = QDir::toNativeSeparators(Dir1->path());
    const ReportGrid grid = gridOf(printer);
    input.printerWidth = grid.printerWidth;
    input.linesPerPage = grid.linesPerPage;
    if (!printReport(printer, layoutReport(input)))
        dialogs_.messageBox(QStringLiteral("The report could not be printed"), MessageButtons::Ok, kAppTitle);
}

} // namespace velquor
