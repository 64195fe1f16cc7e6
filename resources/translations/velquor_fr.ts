<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>Velquor</name>
    <message>
        <source>Select the drive</source>
        <translation>Choisissez le lecteur</translation>
    </message>
    <message>
        <source>Select the directory</source>
        <translation>Choisissez le dossier</translation>
    </message>
    <message>
        <source>Click the file to decode</source>
        <translation>Cliquez sur un fichier</translation>
    </message>
    <message>
        <source>&amp;Copy to clipboard</source>
        <translation>&amp;Copier</translation>
    </message>
    <message>
        <source>&amp;Exit to Windows</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>View unconverted</source>
        <translation>Texte brut</translation>
    </message>
    <message>
        <source>View converted</source>
        <translation>Converti</translation>
    </message>
    <message>
        <source>Remove form disk</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Save as</source>
        <translation>Sauver</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Imprimer</translation>
    </message>
    <message>
        <source>Show settings</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>Hide settings</source>
        <translation>Masquer</translation>
    </message>
    <message>
        <source>Need help ?</source>
        <translation>Aide ?</translation>
    </message>
    <message>
        <source>Exit to Windows</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>show settings</source>
        <translation>réglages</translation>
    </message>
    <message>
        <source>hide settings</source>
        <translation>masquer</translation>
    </message>
    <message>
        <source>The file's own text, before it was decoded</source>
        <translation>Le texte du fichier, avant son décodage</translation>
    </message>
    <message>
        <source>Back to the questions and answers</source>
        <translation>Retour aux questions et réponses</translation>
    </message>
    <message>
        <source>Deletes the decoded file and goes on with the next, Delete</source>
        <translation>Supprime le fichier décodé et passe au suivant, Suppr</translation>
    </message>
    <message>
        <source>Writes the decoded text under a new name, Ctrl+S</source>
        <translation>Écrit le texte décodé sous un nouveau nom, Ctrl+S</translation>
    </message>
    <message>
        <source>Prints a report of the decoded file, Ctrl+P</source>
        <translation>Imprime un rapport du fichier décodé, Ctrl+P</translation>
    </message>
    <message>
        <source>Layout, letter case and colours</source>
        <translation>Disposition, casse et couleurs</translation>
    </message>
    <message>
        <source>The help, in a window of its own, F1</source>
        <translation>L'aide, dans une fenêtre à part, F1</translation>
    </message>
    <message>
        <source>file managing and general settings</source>
        <translation>gestion des fichiers et réglages généraux</translation>
    </message>
    <message>
        <source>Questions ?</source>
        <translation>Questions ?</translation>
    </message>
    <message>
        <source>Answers...        </source>
        <translation>Réponses...       </translation>
    </message>
    <message>
        <source>Questions and answers</source>
        <translation>Questions et réponses</translation>
    </message>
    <message>
        <source>This is the file before it was converted with Velquor !</source>
        <translation>Voici le fichier avant sa conversion par Velquor !</translation>
    </message>
    <message>
        <source>This is the URL before it was converted with Velquor !</source>
        <translation>Voici l'URL avant sa conversion par Velquor !</translation>
    </message>
    <message>
        <source>This is the query string before it was converted !</source>
        <translation>Voici la requête avant sa conversion !</translation>
    </message>
    <message>
        <source>This is the JSON object before it was converted !</source>
        <translation>Voici l'objet JSON avant sa conversion !</translation>
    </message>
    <message>
        <source>This is the multipart body before it was converted !</source>
        <translation>Voici le corps multipart avant sa conversion !</translation>
    </message>
    <message>
        <source>processing file</source>
        <translation>traitement du fichier</translation>
    </message>
    <message>
        <source>This is not a valid file for conversion !</source>
        <translation>Ce fichier n'est pas valide pour la conversion !</translation>
    </message>
    <message>
        <source>The settings could not be stored</source>
        <translation>Les réglages n'ont pas pu être enregistrés</translation>
    </message>
    <message>
        <source>Selected drive is unavailable</source>
        <translation>Le lecteur choisi n'est pas disponible</translation>
    </message>
    <message>
        <source>An error occured during renaming</source>
        <translation>Une erreur est survenue lors du renommage</translation>
    </message>
    <message>
        <source>The file could not be removed</source>
        <translation>Le fichier n'a pas pu être supprimé</translation>
    </message>
    <message>
        <source>The file has changed since it was decoded, so it was not removed</source>
        <translation>Le fichier a changé depuis son décodage, il n'a donc pas été supprimé</translation>
    </message>
    <message>
        <source>Erase... </source>
        <translation>Effacer... </translation>
    </message>
    <message>
        <source>from..... </source>
        <translation>de..... </translation>
    </message>
    <message>
        <source>Clean-up your drive ?</source>
        <translation>Nettoyer votre disque ?</translation>
    </message>
    <message>
        <source>Save converted file with a new name</source>
        <translation>Enregistrer le fichier converti sous un nouveau nom</translation>
    </message>
    <message>
        <source>Enter the new name and its extension&#13;&#13;Example...&#13;&#13;Before converted   =   </source>
        <translation>Entrez le nouveau nom et son extension&#13;&#13;Exemple...&#13;&#13;Avant conversion   =   </translation>
    </message>
    <message>
        <source>&#13;After converted      =   MyFile.txt</source>
        <translation>&#13;Après conversion      =   MonFichier.txt</translation>
    </message>
    <message>
        <source>The report could not be printed</source>
        <translation>Le rapport n'a pas pu être imprimé</translation>
    </message>
    <message>
        <source>Save attachment</source>
        <translation>Enregistrer la pièce jointe</translation>
    </message>
    <message>
        <source>Choose the folder to save the attachment in</source>
        <translation>Choisissez le dossier où enregistrer la pièce jointe</translation>
    </message>
    <message>
        <source>The attachment was saved as</source>
        <translation>La pièce jointe a été enregistrée sous</translation>
    </message>
    <message>
        <source>The attachment could not be saved</source>
        <translation>La pièce jointe n'a pas pu être enregistrée</translation>
    </message>
    <message>
        <source>The file has changed since it was decoded, so its text is not shown</source>
        <translation>Le fichier a changé depuis son décodage, son texte n'est donc pas affiché</translation>
    </message>
    <message>
        <source>The file has changed since it was decoded, so the attachment was not saved</source>
        <translation>Le fichier a changé depuis son décodage, la pièce jointe n'a donc pas été enregistrée</translation>
    </message>
    <message>
        <source>View Answers... only</source>
        <translation>Réponses... seules</translation>
    </message>
    <message>
        <source>View both   Questions ?  and  Answers...</source>
        <translation>Voir   Questions ?  et  Réponses...</translation>
    </message>
    <message>
        <source>Upper case only</source>
        <translation>Majuscules seulement</translation>
    </message>
    <message>
        <source>Lower case only</source>
        <translation>Minuscules seulement</translation>
    </message>
    <message>
        <source>Mixed (default)</source>
        <translation>Mixte (par défaut)</translation>
    </message>
    <message>
        <source>Change background color</source>
        <translation>Couleur du fond</translation>
    </message>
    <message>
        <source>Change foreground color</source>
        <translation>Couleur du texte</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Par défaut</translation>
    </message>
    <message>
        <source>Display</source>
        <translation>Affichage</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Police</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Couleur</translation>
    </message>
    <message>
        <source>Velquor help</source>
        <translation>Aide de Velquor</translation>
    </message>
    <message>
        <source>Find in the columns</source>
        <translation>Chercher dans les colonnes</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Chercher</translation>
    </message>
    <message>
        <source>Find next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Find previous</source>
        <translation>Précédent</translation>
    </message>
    <message>
        <source>No match</source>
        <translation>Aucun résultat</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 sur %2</translation>
    </message>
    <message>
        <source>Filter by what the files say</source>
        <translation>Filtrer par contenu</translation>
    </message>
    <message>
        <source>Filter the files by what they say</source>
        <translation>Filtrer les fichiers selon leur contenu</translation>
    </message>
    <message>
        <source>Shows only the files whose questions or answers, decoded, hold this text, ignoring letter case.
question=text also shows the files in which that question's answer holds the text.</source>
        <translation>N'affiche que les fichiers dont les questions ou les réponses décodées contiennent ce texte, sans tenir compte de la casse.
question=texte affiche aussi les fichiers où la réponse à cette question contient le texte.</translation>
    </message>
    <message>
        <source>Filtering the files</source>
        <translation>Filtrage des fichiers</translation>
    </message>
    <message>
        <source>Filter the files</source>
        <translation>Filtrer les fichiers</translation>
    </message>
    <message>
        <source>%1 of %2 files</source>
        <translation>%1 fichiers sur %2</translation>
    </message>
    <message>
        <source>Width of the lists</source>
        <translation>Largeur des listes</translation>
    </message>
    <message>
        <source>Row %1</source>
        <translation>Ligne %1</translation>
    </message>
    <message>
        <source>View of the folder</source>
        <translation>Vue du dossier</translation>
    </message>
    <message>
        <source>One file</source>
        <translation>Un fichier</translation>
    </message>
    <message>
        <source>All files</source>
        <translation>Tous les fichiers</translation>
    </message>
    <message>
        <source>The decoded file's questions and answers, Ctrl+1</source>
        <translation>Les questions et réponses du fichier décodé, Ctrl+1</translation>
    </message>
    <message>
        <source>Every file the list shows, a row each, Ctrl+2</source>
        <translation>Chaque fichier de la liste, une ligne par fichier, Ctrl+2</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Modifié</translation>
    </message>
    <message>
        <source>(no answer)</source>
        <translation>(pas de réponse)</translation>
    </message>
    <message>
        <source>(empty)</source>
        <translation>(vide)</translation>
    </message>
    <message>
        <source>Find in the table</source>
        <translation>Chercher dans le tableau</translation>
    </message>
    <message>
        <source>No row holds it</source>
        <translation>Aucune ligne ne le contient</translation>
    </message>
    <message>
        <source>Export shown…</source>
        <translation>Exporter l’affichage…</translation>
    </message>
    <message>
        <source>Export shown</source>
        <translation>Exporter l’affichage</translation>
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
        <translation>%1 fichiers</translation>
    </message>
    <message>
        <source>Printing the selected files</source>
        <translation>Impression des fichiers choisis</translation>
    </message>
    <message>
        <source>%1 not printed, not a valid file for conversion: %2</source>
        <translation>%1 non imprimés, pas un fichier valide pour la conversion : %2</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>%1 removed</source>
        <translation>%1 supprimés</translation>
    </message>
    <message>
        <source>%1 kept because it changed since it was read: %2</source>
        <translation>%1 gardés car modifiés depuis leur lecture : %2</translation>
    </message>
    <message>
        <source>%1 could not be removed: %2</source>
        <translation>%1 n’ont pas pu être supprimés : %2</translation>
    </message>
    <message>
        <source>The rows could not be exported</source>
        <translation>Les lignes n’ont pas pu être exportées</translation>
    </message>
    <message>
        <source>Exporting to %1…</source>
        <translation>Export vers %1…</translation>
    </message>
    <message>
        <source>Exporting the rows shown</source>
        <translation>Export des lignes affichées</translation>
    </message>
    <message>
        <source>Cancel the export</source>
        <translation>Annuler l’export</translation>
    </message>
    <message>
        <source>Exported to %1</source>
        <translation>Exporté vers %1</translation>
    </message>
    <message>
        <source>Exported to %1; %2 left out: %3</source>
        <translation>Exporté vers %1 ; %2 omis : %3</translation>
    </message>
    <message>
        <source>Export cancelled: %1 left as it was</source>
        <translation>Export annulé : %1 reste tel quel</translation>
    </message>
    <message>
        <source>Columns shown</source>
        <translation>Colonnes affichées</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Résumé</translation>
    </message>
    <message>
        <source>Each question's answers counted over the files the list shows, Ctrl+3</source>
        <translation>Les réponses à chaque question, comptées sur les fichiers de la liste, Ctrl+3</translation>
    </message>
    <message>
        <source>A file may give several answers here: the shares may add up to more than 100%</source>
        <translation>Un fichier peut donner ici plusieurs réponses : les parts peuvent dépasser 100 % au total</translation>
    </message>
    <message>
        <source>%1: %2 of %3 files answered</source>
        <translation>%1 : %2 fichiers sur %3 ont répondu</translation>
    </message>
    <message>
        <source>%1 more</source>
        <translation>%1 de plus</translation>
    </message>
    <message>
        <source>Least %1, median %2, greatest %3</source>
        <translation>Minimum %1, médiane %2, maximum %3</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 à %2</translation>
    </message>
    <message>
        <source>Answer</source>
        <translation>Réponse</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Fichiers</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Part</translation>
    </message>
    <message>
        <source>Share as a bar</source>
        <translation>Part en barre</translation>
    </message>
</context>
</TS>
