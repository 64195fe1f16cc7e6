#pragma once

#include "clipboard.h"
#include "columncells.h"
#include "columnfind.h"
#include "conversion.h"
#include "focusring.h"
#include "folderfilter.h"
#include "foldersummary.h"
#include "foldertable.h"
#include "growth.h"
#include "decodedfile.h"
#include "exportstatus.h"
#include "lists.h"
#include "pairview.h"
#include "settingspanel.h"
#include "settingsstore.h"
#include "splitterhandle.h"
#include "startconfig.h"
#include "unconvertedview.h"
#include "windowdialogs.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <map>
#include <memory>

class QGroupBox;

namespace velquor {

/// What the window is built from: its dialogs and the services it talks to.
struct Form1Services {
    WindowDialogs &dialogs;
    SettingsStore &settings;
    VolumeSource &volumes;
    Clipboard &clipboard;
};

/// Velquor's one window: browsing on the left, the decoded file in two columns on the right.
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(const Form1Services &services, QWidget *parent = nullptr);
    ~Form1() override;

    /// The file the columns show and what its conversion gave.
    const DecodedFile &decoded() const { return decoded_; }
    /// The decoded file's result text, as Copy and Save as give it: laid out in the settings
    /// it was decoded with, when first asked for (a 16 MiB file's is as large again).
    const QByteArray &resultText();
    /// The display settings in force.
    RunSettings &runSettings() { return runSettings_; }
    /// The directory last decoded in, stored at exit.
    const QString &directoryDefault() const { return DirectoryDefault; }

    // Left column: browsing.
    QLabel *Label1;        // "Select the drive"
    DriveList *Drive1;     // mounted volumes
    QLabel *Label2;        // "Select the directory"
    DirectoryList *Dir1;   // ancestors and subdirectories of the current directory
    QLabel *Label3;        // "Click the file to decode"
    FolderFilter *Filter1; // the filter field over the file list, Ctrl+Shift+F
    FileList *File1;       // files of the current directory; a click decodes one
    QPushButton *Command2; // "&Copy to clipboard"
    QPushButton *Command1; // "&Exit to Windows"
    QWidget *Shape1;       // red rounded border around the left column
    SplitterHandle *Splitter1; // between the left column and the columns: drags the column wider

    // Icon row.
    QGroupBox *Frame2;     // "file managing and general settings"
    QToolButton *voiroff;  // show the unconverted text
    QToolButton *voiron;   // back to the columns
    QToolButton *bruleoff; // remove the file from the disk
    QLabel *bruleon;       // shown while the file is being removed
    QToolButton *Picture4; // save converted under a new name
    QToolButton *Picture3; // print the report
    QToolButton *picoff;   // show the settings panel
    QToolButton *picon;    // hide the settings panel
    QToolButton *Picture2; // help
    /// The captions' places in `text9`.
    enum Caption { RemoveCaption, SaveCaption, ViewCaption, PrintCaption, SettingsCaption, HelpCaption };
    std::array<QLabel *, 6> text9{}; // captions under the icons, by `Caption`

    // The decoded file.
    QLabel *Label4;          // "Questions ?"
    QLabel *Label5;          // "Answers...        "
    PairView *Columns;       // the questions and answers, a row each, under both boxes
    ColumnFind *Find1;       // the find field beside the headings, Ctrl+F
    QFrame *Question;        // frame of the question box, over the left of Columns
    QFrame *Reponse;         // frame of the answer box, over the right of Columns
    QWidget *ColumnGap;      // the window's grey between the two boxes
    QLabel *lab7;            // caption of the unconverted view
    UnconvertedView *display; // the unconverted text
    SettingsPanel *SSTab1;   // layout, letter case and colours

    // The view of the folder, chosen in the headings' row.
    QWidget *ViewSwitch;          // the three buttons, at the right end of the headings' row
    QToolButton *OneFileButton;   // "One file": the decoded file's questions and answers
    QToolButton *AllFilesButton;  // "All files": every file the list shows, a row each
    QToolButton *SummaryButton;   // "Summary": each question's answers counted over the files shown
    FolderTable *Table1 = nullptr; // the files as a table; made when first shown
    TableFind *Find2 = nullptr;    // the table's find, Ctrl+F while the table shows
    FolderSummary *Summary1 = nullptr; // the summary of the table's rows; made when first shown
    QLabel *Count1 = nullptr;          // the table's "117 of 2,000 files", in the headings' row while it shows
    QLabel *Label6;          // "processing file"
    QProgressBar *PBar1;     // progress of a decoding run
    ExportStatus *Export1 = nullptr; // Export shown under way, with Cancel, and how it ended; made with the first export

    // The commands, each one action that its buttons and caption show.
    QAction *copyCommand;     // Command2, Ctrl+C
    QAction *viewCommand;     // voiroff and voiron: the unconverted text, and back
    QAction *removeCommand;   // bruleoff, Delete
    QAction *saveCommand;     // Picture4, Ctrl+S
    QAction *printCommand;    // Picture3, Ctrl+P
    QAction *settingsCommand; // picoff and picon: the settings panel, and back
    QAction *helpCommand;     // Picture2, F1
    QAction *exitCommand;     // Command1, Ctrl+Q
    QAction *oneFileCommand;  // OneFileButton, Ctrl+1
    QAction *allFilesCommand; // AllFilesButton, Ctrl+2
    QAction *summaryCommand;  // SummaryButton, Ctrl+3
    QAction *exportShownCommand = nullptr; // Ctrl+E and the table's menu: the rows shown to a CSV or JSON Lines file; made with the table
    QAction *attachmentCommand; // "Save attachment", on the columns' menu while the current row is a file part

    ColumnColours colours; ///< the columns' colours in force; the other settings are the run's

    // Procedures.
    bool ReadLines(); ///< reads and decodes the selected file and shows it; whether it was valid
    void clearDecodedView(); ///< forgets the decoded file and empties the columns
    void DisRefresh();    ///< decodes the shown file afresh; the result commands follow the run
    void ReadRegistry();  ///< takes the stored settings (QSettings) into the window
    void WriteRegistry(); ///< stores the window's settings (QSettings); says when it cannot
    void SystemConfig();  ///< applies the settings at start: lists, layout, case, colours
    void EnableIcon();  ///< the result commands on
    void DisableIcon(); ///< the result commands off, both columns emptied

    // Browsing handlers.
    void Drive1_Change();
    void Dir1_Change();
    void Dir1_Click();
    void Dir1_GotFocus();
    void File1_Click();
    void File1_SelectedFileLeft(const QStringList &arrivals); ///< renamed, it is followed; gone, the commands go
    void File1_DirectoryGone(); ///< the lists move to the nearest directory still there

    // File command handlers.
    void Command1_Click();
    void Command2_Click();
    void voiroff_Click();
    void voiron_Click();
    void bruleoff_Click();
    void Picture4_Click();
    void Picture3_Click();
    void Picture2_Click();
    void SaveAttachment_Click(); ///< the current row's file part, to a folder the user chooses

    /// The view shown beside the lists.
    FolderView folderView() const { return view_; }
    /// Shows `view`: the table is made the first time it is asked for.
    void showFolderView(FolderView view);
    void ExportShown_Click(); ///< the rows shown, as the export writes them, to a file the user names, off the window's thread
    void Table1_Print(); ///< the selected rows' files as one report, a file after another, each from a new page
    void Table1_Remove(); ///< the selected rows' files, each while it holds what was read
    void copyTableRows(const QString &text); ///< the table's selected rows to the clipboard, Copy off until others are selected
    void Table1_FileChosen(const QString &name); ///< the file shown in "One file", as a click in the list shows it
    void Summary1_TermChosen(const QString &term); ///< the filter set to keep the files of an answer

    // Settings panel handlers; the panel's own buttons are handled by the panel.
    void picoff_Click();
    void picon_Click();

    /// Shows and decodes `path` as if the user had browsed to it and clicked it; false when it
    /// is no file that the lists can show.
    bool openDroppedFile(const QString &path);
    /// Browses the lists to the directory `path`, nothing decoded; false when it cannot be shown.
    bool openFolder(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createLeftColumn();
    void createIconRow();
    void createColumns();
    void createSettingsPanel();
    void createViewSwitch();
    void createTable();
    void createSummary();
    void createExportStatus();
    QWidget *folderViewWidget(FolderView view) const; // the widget of a view; null when not made yet
    void createActions();
    void createAttachmentCommand();
    const FilePart *currentFilePart() const; // the current row's file part with something to save; null when none
    void updateCommands(); // the one place that enables and disables the commands
    void orderTabs();
    void followSize(); // how each control moves and grows when the window is made larger
    void placeControls(); // every control for the window's size and the left column's width
    void Splitter1_Drag(int dx);
    void connectHandlers();
    void centreOnScreen();
    void setResultCommandsEnabled(bool enabled);
    void setColumnsVisible(bool visible); // the two columns and their headings
    void placeColumns(); // the view under the boxes of the layout in force
    void designAnswerBox(bool answersOnly); // the answer box and its heading, of a layout
    StoredSettings currentSettings() const;
    void applyLayout(bool answersOnly);
    void applyLetterCase(LetterCase letterCase);
    void applyColours(const QColor &back, const QColor &fore); // the columns' and the stored ones
    void setColumnColours(const QColor &back, const QColor &fore); // the columns' and the swatches'

    class Start; // the window as the start configuration sets it up
    bool showDirectory(const QString &path); // the lists on `path`, if its volume is ready
    void showNearestDirectory(); // the lists on the shown directory or its nearest ancestor still there

    WindowDialogs &dialogs_;
    SettingsStore &settings_;
    Clipboard &clipboard_;
    RunSettings runSettings_; // the layout and letter case in force
    bool caseKeysBothSet_ = false; // the store's two case keys, found both set, are kept so until a case is chosen
    QString DirectoryDefault; // the directory of the last decoded file
    DecodedFile decoded_;     // what the columns show
    std::unique_ptr<ColumnCells> cells_; // the cells a decoding run fills; made with the widgets
    Growth growth_;
    int leftColumnWidth_;     // the left column's width as the user chose it; shown narrower while the window is
    int dragStartWidth_ = 0;  // the left column's width shown when a drag of Splitter1 began
    FocusRing *focusRing_ = nullptr;
    /// The directory last shown on each volume during this run, by volume root.
    std::map<QString, QString> currentDirectory_;
    bool driveFallback_ = false; // the drive handler is returning to the system volume
    bool columnsShown_ = true;   // neither the panel nor the unconverted view hides them
    bool resultUsable_ = false;  // a run succeeded and its file is still there to act on
    bool resultPrintable_ = false; // the columns hold a run's result, which Print reports
    bool copyOffered_ = false;   // Copy to clipboard: a run or a layout choice since the last copy
    bool tableCopyOffered_ = false; // Copy to clipboard in the table: rows selected since the last copy
    bool settingsOffered_ = true; // the settings panel can be shown (from the start, and after a run)
    bool unconvertedShown_ = false; // the unconverted view is up
    bool panelShown_ = false;       // the settings panel is up
    FolderView view_ = FolderView::OneFile; // the view beside the lists, when neither of the two above hides it
};

} // namespace velquor
