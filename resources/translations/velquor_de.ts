<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Velquor</name>
    <message>
        <source>Select the drive</source>
        <translation>Laufwerk wählen</translation>
    </message>
    <message>
        <source>Select the directory</source>
        <translation>Verzeichnis wählen</translation>
    </message>
    <message>
        <source>Click the file to decode</source>
        <translation>Datei anklicken</translation>
    </message>
    <message>
        <source>&amp;Copy to clipboard</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message>
        <source>&amp;Exit to Windows</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>View unconverted</source>
        <translation>Rohtext</translation>
    </message>
    <message>
        <source>View converted</source>
        <translation>Umgewandelt</translation>
    </message>
    <message>
        <source>Remove form disk</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Save as</source>
        <translation>Sichern</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>Show settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Hide settings</source>
        <translation>Ausblenden</translation>
    </message>
    <message>
        <source>Need help ?</source>
        <translation>Hilfe ?</translation>
    </message>
    <message>
        <source>Exit to Windows</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>show settings</source>
        <translation>einstellungen</translation>
    </message>
    <message>
        <source>hide settings</source>
        <translation>ausblenden</translation>
    </message>
    <message>
        <source>The file's own text, before it was decoded</source>
        <translation>Der Text der Datei, vor dem Entschlüsseln</translation>
    </message>
    <message>
        <source>Back to the questions and answers</source>
        <translation>Zurück zu den Fragen und Antworten</translation>
    </message>
    <message>
        <source>Deletes the decoded file and goes on with the next, Delete</source>
        <translation>Löscht die entschlüsselte Datei und geht zur nächsten, Entf</translation>
    </message>
    <message>
        <source>Writes the decoded text under a new name, Ctrl+S</source>
        <translation>Schreibt den entschlüsselten Text unter neuem Namen, Strg+S</translation>
    </message>
    <message>
        <source>Prints a report of the decoded file, Ctrl+P</source>
        <translation>Druckt einen Bericht der entschlüsselten Datei, Strg+P</translation>
    </message>
    <message>
        <source>Layout, letter case and colours</source>
        <translation>Anordnung, Schreibweise und Farben</translation>
    </message>
    <message>
        <source>The help, in a window of its own, F1</source>
        <translation>Die Hilfe, in einem eigenen Fenster, F1</translation>
    </message>
    <message>
        <source>file managing and general settings</source>
        <translation>Dateiverwaltung und allgemeine Einstellungen</translation>
    </message>
    <message>
        <source>Questions ?</source>
        <translation>Fragen ?</translation>
    </message>
    <message>
        <source>Answers...        </source>
        <translation>Antworten...      </translation>
    </message>
    <message>
        <source>Questions and answers</source>
        <translation>Fragen und Antworten</translation>
    </message>
    <message>
        <source>This is the file before it was converted with Velquor !</source>
        <translation>Das ist die Datei, bevor Velquor sie umgewandelt hat !</translation>
    </message>
    <message>
        <source>This is the URL before it was converted with Velquor !</source>
        <translation>Das ist die URL, bevor Velquor sie umgewandelt hat !</translation>
    </message>
    <message>
        <source>This is the query string before it was converted !</source>
        <translation>Das ist die Abfrage, bevor sie umgewandelt wurde !</translation>
    </message>
    <message>
        <source>This is the JSON object before it was converted !</source>
        <translation>Das ist das JSON-Objekt, bevor es umgewandelt wurde !</translation>
    </message>
    <message>
        <source>This is the multipart body before it was converted !</source>
        <translation>Das ist der Multipart-Inhalt, bevor er umgewandelt wurde !</translation>
    </message>
    <message>
        <source>processing file</source>
        <translation>Datei wird verarbeitet</translation>
    </message>
    <message>
        <source>This is not a valid file for conversion !</source>
        <translation>Das ist keine gültige Datei zur Umwandlung !</translation>
    </message>
    <message>
        <source>The settings could not be stored</source>
        <translation>Die Einstellungen konnten nicht gespeichert werden</translation>
    </message>
    <message>
        <source>Selected drive is unavailable</source>
        <translation>Das gewählte Laufwerk ist nicht verfügbar</translation>
    </message>
    <message>
        <source>An error occured during renaming</source>
        <translation>Beim Umbenennen ist ein Fehler aufgetreten</translation>
    </message>
    <message>
        <source>The file could not be removed</source>
        <translation>Die Datei konnte nicht entfernt werden</translation>
    </message>
    <message>
        <source>The file has changed since it was decoded, so it was not removed</source>
        <translation>Die Datei hat sich seit dem Entschlüsseln geändert und wurde daher nicht entfernt</translation>
    </message>
    <message>
        <source>Erase... </source>
        <translation>Löschen... </translation>
    </message>
    <message>
        <source>from..... </source>
        <translation>aus..... </translation>
    </message>
    <message>
        <source>Clean-up your drive ?</source>
        <translation>Laufwerk aufräumen ?</translation>
    </message>
    <message>
        <source>Save converted file with a new name</source>
        <translation>Umgewandelte Datei unter neuem Namen speichern</translation>
    </message>
    <message>
        <source>Enter the new name and its extension&#13;&#13;Example...&#13;&#13;Before converted   =   </source>
        <translation>Geben Sie den neuen Namen mit Endung ein&#13;&#13;Beispiel...&#13;&#13;Vorher   =   </translation>
    </message>
    <message>
        <source>&#13;After converted      =   MyFile.txt</source>
        <translation>&#13;Nachher   =   MeineDatei.txt</translation>
    </message>
    <message>
        <source>The report could not be printed</source>
        <translation>Der Bericht konnte nicht gedruckt werden</translation>
    </message>
    <message>
        <source>Save attachment</source>
        <translation>Anhang speichern</translation>
    </message>
    <message>
        <source>Choose the folder to save the attachment in</source>
        <translation>Ordner für den Anhang wählen</translation>
    </message>
    <message>
        <source>The attachment was saved as</source>
        <translation>Der Anhang wurde gespeichert als</translation>
    </message>
    <message>
        <source>The attachment could not be saved</source>
        <translation>Der Anhang konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>The file has changed since it was decoded, so its text is not shown</source>
        <translation>Die Datei hat sich seit dem Entschlüsseln geändert, daher wird ihr Text nicht gezeigt</translation>
    </message>
    <message>
        <source>The file has changed since it was decoded, so the attachment was not saved</source>
        <translation>Die Datei hat sich seit dem Entschlüsseln geändert, daher wurde der Anhang nicht gespeichert</translation>
    </message>
    <message>
        <source>View Answers... only</source>
        <translation>Nur Antworten... zeigen</translation>
    </message>
    <message>
        <source>View both   Questions ?  and  Answers...</source>
        <translation>Beides zeigen:   Fragen ?  und  Antworten...</translation>
    </message>
    <message>
        <source>Upper case only</source>
        <translation>Nur Großbuchstaben</translation>
    </message>
    <message>
        <source>Lower case only</source>
        <translation>Nur Kleinbuchstaben</translation>
    </message>
    <message>
        <source>Mixed (default)</source>
        <translation>Gemischt (Standard)</translation>
    </message>
    <message>
        <source>Change background color</source>
        <translation>Hintergrundfarbe ändern</translation>
    </message>
    <message>
        <source>Change foreground color</source>
        <translation>Schriftfarbe ändern</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Anzeige</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Schrift</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Velquor help</source>
        <translation>Velquor-Hilfe</translation>
    </message>
    <message>
        <source>Find in the columns</source>
        <translation>In den Spalten suchen</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Find next</source>
        <translation>Weitersuchen</translation>
    </message>
    <message>
        <source>Find previous</source>
        <translation>Rückwärts suchen</translation>
    </message>
    <message>
        <source>No match</source>
        <translation>Kein Treffer</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>Filter by what the files say</source>
        <translation>Nach Inhalt filtern</translation>
    </message>
    <message>
        <source>Filter the files by what they say</source>
        <translation>Dateien nach ihrem Inhalt filtern</translation>
    </message>
    <message>
        <source>Shows only the files whose questions or answers, decoded, hold this text, ignoring letter case.
question=text also shows the files in which that question's answer holds the text.</source>
        <translation>Zeigt nur die Dateien, deren entschlüsselte Fragen oder Antworten diesen Text enthalten, gleich in welcher Schreibweise.
frage=text zeigt auch die Dateien, in denen die Antwort auf diese Frage den Text enthält.</translation>
    </message>
    <message>
        <source>Filtering the files</source>
        <translation>Dateien werden gefiltert</translation>
    </message>
    <message>
        <source>Filter the files</source>
        <translation>Dateien filtern</translation>
    </message>
    <message>
        <source>%1 of %2 files</source>
        <translation>%1 von %2 Dateien</translation>
    </message>
    <message>
        <source>Width of the lists</source>
        <translation>Breite der Listen</translation>
    </message>
    <message>
        <source>Row %1</source>
        <translation>Zeile %1</translation>
    </message>
    <message>
        <source>View of the folder</source>
        <translation>Ansicht des Ordners</translation>
    </message>
    <message>
        <source>One file</source>
        <translation>Eine Datei</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Alle Dateien</translation>
    </message>
    <message>
        <source>The decoded file's questions and answers, Ctrl+1</source>
        <translation>Die Fragen und Antworten der entschlüsselten Datei, Strg+1</translation>
    </message>
    <message>
        <source>Every file the list shows, a row each, Ctrl+2</source>
        <translation>Jede Datei der Liste, eine Zeile je Datei, Strg+2</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Geändert</translation>
    </message>
    <message>
        <source>(no answer)</source>
        <translation>(keine Antwort)</translation>
    </message>
    <message>
        <source>(empty)</source>
        <translation>(leer)</translation>
    </message>
    <message>
        <source>Find in the table</source>
        <translation>In der Tabelle suchen</translation>
    </message>
    <message>
        <source>No row holds it</source>
        <translation>Keine Zeile enthält ihn</translation>
    </message>
    <message>
        <source>Export shown…</source>
        <translation>Angezeigte exportieren…</translation>
    </message>
    <message>
        <source>Export shown</source>
        <translation>Angezeigte exportieren</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <source>JSON Lines (*.jsonl)</source>
        <translation>JSON Lines (*.jsonl)</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 Dateien</translation>
    </message>
    <message>
        <source>Printing the selected files</source>
        <translation>Die gewählten Dateien werden gedruckt</translation>
    </message>
    <message>
        <source>%1 not printed, not a valid file for conversion: %2</source>
        <translation>%1 nicht gedruckt, keine gültige Datei zum Umwandeln: %2</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>%1 removed</source>
        <translation>%1 entfernt</translation>
    </message>
    <message>
        <source>%1 kept because it changed since it was read: %2</source>
        <translation>%1 behalten, weil seit dem Lesen geändert: %2</translation>
    </message>
    <message>
        <source>%1 could not be removed: %2</source>
        <translation>%1 konnten nicht entfernt werden: %2</translation>
    </message>
    <message>
        <source>The rows could not be exported</source>
        <translation>Die Zeilen konnten nicht exportiert werden</translation>
    </message>
    <message>
        <source>Exporting to %1…</source>
        <translation>Export nach %1…</translation>
    </message>
    <message>
        <source>Exporting the rows shown</source>
        <translation>Die angezeigten Zeilen werden exportiert</translation>
    </message>
    <message>
        <source>Cancel the export</source>
        <translation>Export abbrechen</translation>
    </message>
    <message>
        <source>Exported to %1</source>
        <translation>Nach %1 exportiert</translation>
    </message>
    <message>
        <source>Exported to %1; %2 left out: %3</source>
        <translation>Nach %1 exportiert; %2 ausgelassen: %3</translation>
    </message>
    <message>
        <source>Export cancelled: %1 left as it was</source>
        <translation>Export abgebrochen: %1 bleibt, wie es war</translation>
    </message>
    <message>
        <source>Columns shown</source>
        <translation>Angezeigte Spalten</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Übersicht</translation>
    </message>
    <message>
        <source>Each question's answers counted over the files the list shows, Ctrl+3</source>
        <translation>Die Antworten jeder Frage, gezählt über die Dateien der Liste, Strg+3</translation>
    </message>
    <message>
        <source>A file may give several answers here: the shares may add up to more than 100%</source>
        <translation>Eine Datei kann hier mehrere Antworten geben: Die Anteile können zusammen mehr als 100 % ergeben</translation>
    </message>
    <message>
        <source>%1: %2 of %3 files answered</source>
        <translation>%1: %2 von %3 Dateien beantwortet</translation>
    </message>
    <message>
        <source>%1 more</source>
        <translation>%1 weitere</translation>
    </message>
    <message>
        <source>Least %1, median %2, greatest %3</source>
        <translation>Kleinster Wert %1, Median %2, größter Wert %3</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 bis %2</translation>
    </message>
    <message>
        <source>Answer</source>
        <translation>Antwort</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Anteil</translation>
    </message>
    <message>
        <source>Share as a bar</source>
        <translation>Anteil als Balken</translation>
    </message>
</context>
</TS>
