#!/usr/bin/env python3
"""Writes resources/translations/velquor_de.ts and velquor_fr.ts from the table below: the
window's English texts, as the code gives them to windowText(), and their translations.
Run it after adding a text; the build turns the .ts files into .qm files."""
import os
from xml.sax.saxutils import escape

TEXTS = [
    # (English, German, French)
    ("Select the drive", "Laufwerk wählen", "Choisissez le lecteur"),
    ("Select the directory", "Verzeichnis wählen", "Choisissez le dossier"),
    ("Click the file to decode", "Datei anklicken", "Cliquez sur un fichier"),
    ("&Copy to clipboard", "&Kopieren", "&Copier"),
    ("&Exit to Windows", "&Beenden", "&Quitter"),
    ("Copy to clipboard", "Kopieren", "Copier"),
    ("View unconverted", "Rohtext", "Texte brut"),
    ("View converted", "Umgewandelt", "Converti"),
    ("Remove form disk", "Entfernen", "Supprimer"),
    ("Save as", "Sichern", "Sauver"),
    ("Print", "Drucken", "Imprimer"),
    ("Show settings", "Einstellungen", "Réglages"),
    ("Hide settings", "Ausblenden", "Masquer"),
    ("Need help ?", "Hilfe ?", "Aide ?"),
    ("Exit to Windows", "Beenden", "Quitter"),
    ("show settings", "einstellungen", "réglages"),
    ("hide settings", "ausblenden", "masquer"),
    ("The file's own text, before it was decoded", "Der Text der Datei, vor dem Entschlüsseln",
     "Le texte du fichier, avant son décodage"),
    ("Back to the questions and answers", "Zurück zu den Fragen und Antworten", "Retour aux questions et réponses"),
    ("Deletes the decoded file and goes on with the next, Delete",
     "Löscht die entschlüsselte Datei und geht zur nächsten, Entf",
     "Supprime le fichier décodé et passe au suivant, Suppr"),
    ("Writes the decoded text under a new name, Ctrl+S", "Schreibt den entschlüsselten Text unter neuem Namen, Strg+S",
     "Écrit le texte décodé sous un nouveau nom, Ctrl+S"),
    ("Prints a report of the decoded file, Ctrl+P", "Druckt einen Bericht der entschlüsselten Datei, Strg+P",
     "Imprime un rapport du fichier décodé, Ctrl+P"),
    ("Layout, letter case and colours", "Anordnung, Schreibweise und Farben", "Disposition, casse et couleurs"),
    ("The help, in a window of its own, F1", "Die Hilfe, in einem eigenen Fenster, F1", "L'aide, dans une fenêtre à part, F1"),
    ("file managing and general settings", "Dateiverwaltung und allgemeine Einstellungen",
     "gestion des fichiers et réglages généraux"),
    ("Questions ?", "Fragen ?", "Questions ?"),
    ("Answers...        ", "Antworten...      ", "Réponses...       "),
    ("Questions and answers", "Fragen und Antworten", "Questions et réponses"),
    ("This is the file before it was converted with Velquor !", "Das ist die Datei, bevor Velquor sie umgewandelt hat !",
     "Voici le fichier avant sa conversion par Velquor !"),
    # The raw view's caption for the kinds of body other than the URL form encoding.
    ("This is the URL before it was converted with Velquor !", "Das ist die URL, bevor Velquor sie umgewandelt hat !",
     "Voici l'URL avant sa conversion par Velquor !"),
    ("This is the query string before it was converted !", "Das ist die Abfrage, bevor sie umgewandelt wurde !",
     "Voici la requête avant sa conversion !"),
    ("This is the JSON object before it was converted !", "Das ist das JSON-Objekt, bevor es umgewandelt wurde !",
     "Voici l'objet JSON avant sa conversion !"),
    ("This is the multipart body before it was converted !", "Das ist der Multipart-Inhalt, bevor er umgewandelt wurde !",
     "Voici le corps multipart avant sa conversion !"),
    ("processing file", "Datei wird verarbeitet", "traitement du fichier"),
    ("This is not a valid file for conversion !", "Das ist keine gültige Datei zur Umwandlung !",
     "Ce fichier n'est pas valide pour la conversion !"),
    ("The settings could not be stored", "Die Einstellungen konnten nicht gespeichert werden",
     "Les réglages n'ont pas pu être enregistrés"),
    ("Selected drive is unavailable", "Das gewählte Laufwerk ist nicht verfügbar", "Le lecteur choisi n'est pas disponible"),
    ("An error occured during renaming", "Beim Umbenennen ist ein Fehler aufgetreten",
     "Une erreur est survenue lors du renommage"),
    ("The file could not be removed", "Die Datei konnte nicht entfernt werden", "Le fichier n'a pas pu être supprimé"),
    ("The file has changed since it was decoded, so it was not removed",
     "Die Datei hat sich seit dem Entschlüsseln geändert und wurde daher nicht entfernt",
     "Le fichier a changé depuis son décodage, il n'a donc pas été supprimé"),
    ("Erase... ", "Löschen... ", "Effacer... "),
    ("from..... ", "aus..... ", "de..... "),
    ("Clean-up your drive ?", "Laufwerk aufräumen ?", "Nettoyer votre disque ?"),
    ("Save converted file with a new name", "Umgewandelte Datei unter neuem Namen speichern",
     "Enregistrer le fichier converti sous un nouveau nom"),
    ("Enter the new name and its extension\r\rExample...\r\rBefore converted   =   ",
     "Geben Sie den neuen Namen mit Endung ein\r\rBeispiel...\r\rVorher   =   ",
     "Entrez le nouveau nom et son extension\r\rExemple...\r\rAvant conversion   =   "),
    ("\rAfter converted      =   MyFile.txt", "\rNachher   =   MeineDatei.txt", "\rAprès conversion      =   MonFichier.txt"),
    ("The report could not be printed", "Der Bericht konnte nicht gedruckt werden", "Le rapport n'a pas pu être imprimé"),
    # The columns' menu on a file part's row.
    ("Save attachment", "Anhang speichern", "Enregistrer la pièce jointe"),
    ("Choose the folder to save the attachment in", "Ordner für den Anhang wählen",
     "Choisissez le dossier où enregistrer la pièce jointe"),
    ("The attachment was saved as", "Der Anhang wurde gespeichert als", "La pièce jointe a été enregistrée sous"),
    ("The attachment could not be saved", "Der Anhang konnte nicht gespeichert werden",
     "La pièce jointe n'a pas pu être enregistrée"),
    ("The file has changed since it was decoded, so the attachment was not saved",
     "Die Datei hat sich seit dem Entschlüsseln geändert, daher wurde der Anhang nicht gespeichert",
     "Le fichier a changé depuis son décodage, la pièce jointe n'a donc pas été enregistrée"),
    ("View Answers... only", "Nur Antworten... zeigen", "Réponses... seules"),
    ("View both   Questions ?  and  Answers...", "Beides zeigen:   Fragen ?  und  Antworten...",
     "Voir   Questions ?  et  Réponses..."),
    ("Upper case only", "Nur Großbuchstaben", "Majuscules seulement"),
    ("Lower case only", "Nur Kleinbuchstaben", "Minuscules seulement"),
    ("Mixed (default)", "Gemischt (Standard)", "Mixte (par défaut)"),
    ("Change background color", "Hintergrundfarbe ändern", "Couleur du fond"),
    ("Change foreground color", "Schriftfarbe ändern", "Couleur du texte"),
    ("Default", "Standard", "Par défaut"),
    ("Display", "Anzeige", "Affichage"),
    ("Font", "Schrift", "Police"),
    ("Color", "Farbe", "Couleur"),
    ("Velquor help", "Velquor-Hilfe", "Aide de Velquor"),
    ("Find in the columns", "In den Spalten suchen", "Chercher dans les colonnes"),
    ("Find", "Suchen", "Chercher"),
    ("Find next", "Weitersuchen", "Suivant"),
    ("Find previous", "Rückwärts suchen", "Précédent"),
    ("No match", "Kein Treffer", "Aucun résultat"),
    ("%1 of %2", "%1 von %2", "%1 sur %2"),
    ("Filter by what the files say", "Nach Inhalt filtern", "Filtrer par contenu"),
    ("Filter the files by what they say", "Dateien nach ihrem Inhalt filtern", "Filtrer les fichiers selon leur contenu"),
    ("Shows only the files whose questions or answers, decoded, hold this text, ignoring letter case.\n"
     "question=text also shows the files in which that question's answer holds the text.",
     "Zeigt nur die Dateien, deren entschlüsselte Fragen oder Antworten diesen Text enthalten, gleich in welcher "
     "Schreibweise.\nfrage=text zeigt auch die Dateien, in denen die Antwort auf diese Frage den Text enthält.",
     "N'affiche que les fichiers dont les questions ou les réponses décodées contiennent ce texte, sans tenir compte "
     "de la casse.\nquestion=texte affiche aussi les fichiers où la réponse à cette question contient le texte."),
    ("Filtering the files", "Dateien werden gefiltert", "Filtrage des fichiers"),
    ("Filter the files", "Dateien filtern", "Filtrer les fichiers"),
    ("%1 of %2 files", "%1 von %2 Dateien", "%1 fichiers sur %2"),
    ("Width of the lists", "Breite der Listen", "Largeur des listes"),
    ("Row %1", "Zeile %1", "Ligne %1"),
    ("View of the folder", "Ansicht des Ordners", "Vue du dossier"),
    ("One file", "Eine Datei", "Un fichier"),
    ("All files", "Alle Dateien", "Tous les fichiers"),
    ("The decoded file's questions and answers, Ctrl+1", "Die Fragen und Antworten der entschlüsselten Datei, Strg+1",
     "Les questions et réponses du fichier décodé, Ctrl+1"),
    ("Every file the list shows, a row each, Ctrl+2", "Jede Datei der Liste, eine Zeile je Datei, Strg+2",
     "Chaque fichier de la liste, une ligne par fichier, Ctrl+2"),
    ("File", "Datei", "Fichier"),
    ("Modified", "Geändert", "Modifié"),
    ("(no answer)", "(keine Antwort)", "(pas de réponse)"),
    ("(empty)", "(leer)", "(vide)"),
    ("Find in the table", "In der Tabelle suchen", "Chercher dans le tableau"),
    ("No row holds it", "Keine Zeile enthält ihn", "Aucune ligne ne le contient"),
    ("Summary", "Übersicht", "Résumé"),
    ("Each question's answers counted over the files the list shows, Ctrl+3",
     "Die Antworten jeder Frage, gezählt über die Dateien der Liste, Strg+3",
     "Les réponses à chaque question, comptées sur les fichiers de la liste, Ctrl+3"),
    ("A file may give several answers here: the shares may add up to more than 100%",
     "Eine Datei kann hier mehrere Antworten geben: Die Anteile können zusammen mehr als 100 % ergeben",
     "Un fichier peut donner ici plusieurs réponses : les parts peuvent dépasser 100 % au total"),
    ("%1: %2 of %3 files answered", "%1: %2 von %3 Dateien beantwortet", "%1 : %2 fichiers sur %3 ont répondu"),
    ("%1 more", "%1 weitere", "%1 de plus"),
    ("Least %1, median %2, greatest %3", "Kleinster Wert %1, Median %2, größter Wert %3",
     "Minimum %1, médiane %2, maximum %3"),
    ("%1 to %2", "%1 bis %2", "%1 à %2"),
    ("Answer", "Antwort", "Réponse"),
    ("Files", "Dateien", "Fichiers"),
    ("Share", "Anteil", "Part"),
    ("Share as a bar", "Anteil als Balken", "Part en barre"),
]


def text(value):
    return escape(value).replace("\r", "&#13;")


def write(path, language, column):
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<!DOCTYPE TS>", f'<TS version="2.1" language="{language}">',
             "<context>", "    <name>Velquor</name>"]
    for row in TEXTS:
        lines += ["    <message>", f"        <source>{text(row[0])}</source>",
                  f"        <translation>{text(row[column])}</translation>", "    </message>"]
    lines += ["</context>", "</TS>", ""]
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "translations")
write(os.path.join(here, "velquor_de.ts"), "de", 1)
write(os.path.join(here, "velquor_fr.ts"), "fr", 2)
