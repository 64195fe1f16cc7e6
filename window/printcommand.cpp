// The print command: the report of the decoded file on a printer the user chooses.

#include "form1.h"
#include "translation.h"

#include "files.h"
#include "foldertable.h"
#include "reportprinter.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProgressDialog>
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

void Form1::Table1_Print()
{
    FolderTableModel &model = Table1->rows();
    const std::vector<int> rows = Table1->selectedRows();
    const QString folder = File1->path();
    if (rows.empty() || folder.isEmpty())
        return;
    QStringList names;
    for (const int row : rows)
        names << model.fileName(row);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(names.size() == 1 ? shownPath(names[0]) : shownPath(QFileInfo(folder).fileName()));
    if (!dialogs_.choosePrinter(printer))
        return;
    const ReportGrid grid = gridOf(printer);

    // A file read, decoded and laid out at a time, its pages printed before the next is read;
    // Cancel between two files ends the job with nothing printed.
    QProgressDialog progress(windowText("Printing the selected files"), windowText("Cancel"), 0, int(names.size()), this);
    progress.setObjectName(QStringLiteral("PrintProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    ReportPrinting report(printer);
    const OpenDirectory directory(folder);
    const QString shownFolder = shownPath(QDir::toNativeSeparators(folder));
    QStringList invalid;
    bool printed = true;
    for (qsizetype i = 0; printed && i < names.size(); ++i) {
        progress.setValue(int(i)); // and the events, Cancel's among them
        if (progress.wasCanceled()) {
            report.cancel();
            return;
        }
        QByteArray bytes;
        FileStamp stamp;
        ConversionResult result;
        if (directory.read(names[i], kMaxFileBytes, bytes, stamp) == ReadStatus::Ok)
            result = convert(std::move(bytes), runSettings_, ConversionParts{false, false, false});
        if (!result.valid() || result.pairs.empty()) {
            invalid << shownPath(names[i]);
            continue;
        }
        ReportInput input;
        input.pairs = std::move(result.pairs);
        input.answerColumn = result.printColumn;
        input.fileName = shownPath(names[i]);
        input.directory = shownFolder;
        input.printerWidth = grid.printerWidth;
        input.linesPerPage = grid.linesPerPage;
        printed = report.add(layoutReport(input));
    }
    progress.setValue(int(names.size()));
    if (invalid.size() == names.size()) {
        report.cancel(); // nothing to print: no blank page
    } else if (!(report.finish() && printed)) {
        dialogs_.messageBox(windowText("The report could not be printed"), MessageButtons::Ok, kAppTitle);
        return;
    }
    if (!invalid.isEmpty())
        dialogs_.messageBox(windowText("%1 not printed, not a valid file for conversion: %2")
                                .arg(QLocale().toString(qulonglong(invalid.size())), invalid.join(QStringLiteral(", "))),
                            MessageButtons::Ok, kAppTitle);
}

} // namespace velquor
