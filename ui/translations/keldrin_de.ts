<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Keldrin</name>
    <message>
        <source>  Complete Recovery  </source>
        <translation>  Vollständige Wiederherstellung  </translation>
    </message>
    <message>
        <source>  Deleted File Recovery  </source>
        <translation>  Gelöschte Dateien wiederherstellen  </translation>
    </message>
    <message>
        <source>  Partition Recovery  </source>
        <translation>  Partitionen wiederherstellen  </translation>
    </message>
    <message>
        <source> Information</source>
        <translation> Information</translation>
    </message>
    <message>
        <source>&lt; &amp;Back</source>
        <translation>&lt; &amp;Zurück</translation>
    </message>
    <message>
        <source>Abort Building?</source>
        <translation>Aufbau abbrechen?</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>All file types</source>
        <translation>Alle Dateiarten</translation>
    </message>
    <message>
        <source>Are you sure to return to home page?</source>
        <translation>Wirklich zur Startseite zurückkehren?</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>Building directory</source>
        <translation>Verzeichnis wird aufgebaut</translation>
    </message>
    <message>
        <source>C&amp;ancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation>Wird abgebrochen...</translation>
    </message>
    <message>
        <source>Capacity</source>
        <translation>Kapazität</translation>
    </message>
    <message>
        <source>Complete Recovery</source>
        <translation>Vollständige Wiederherstellung</translation>
    </message>
    <message>
        <source>Deleted File Recovery</source>
        <translation>Gelöschte Dateien wiederherstellen</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Do not show this again</source>
        <translation>Nicht mehr anzeigen</translation>
    </message>
    <message>
        <source>Documents</source>
        <translation>Dokumente</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Exit now?</source>
        <translation>Jetzt beenden?</translation>
    </message>
    <message>
        <source>Floppy drive</source>
        <translation>Diskettenlaufwerk</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>&amp;Home</source>
        <translation>&amp;Startseite</translation>
    </message>
    <message>
        <source>If the files are not found or corrupted in this mode, please go to &quot;Complete Recovery&quot;!</source>
        <translation>Werden die Dateien in diesem Modus nicht oder beschädigt gefunden, verwenden Sie bitte die &quot;Vollständige Wiederherstellung&quot;!</translation>
    </message>
    <message>
        <source>Image File, </source>
        <translation>Abbilddatei, </translation>
    </message>
    <message>
        <source>Keldrin has been running!</source>
        <translation>Keldrin läuft bereits!</translation>
    </message>
    <message>
        <source>Keldrin recovers deleted and lost files from NTFS, FAT, exFAT and Ext2/3/4 volumes and disk images.</source>
        <translation>Keldrin stellt gelöschte und verlorene Dateien von NTFS-, FAT-, exFAT- und Ext2/3/4-Laufwerken und Datenträgerabbildern wieder her.</translation>
    </message>
    <message>
        <source>&amp;Menu</source>
        <translation>&amp;Menü</translation>
    </message>
    <message>
        <source>&amp;Next &gt;</source>
        <translation>&amp;Weiter &gt;</translation>
    </message>
    <message>
        <source>No files found, please go to Complete Recovery mode!</source>
        <translation>Keine Dateien gefunden, bitte verwenden Sie die Vollständige Wiederherstellung!</translation>
    </message>
    <message>
        <source>Open Disk Image</source>
        <translation>Datenträgerabbild öffnen</translation>
    </message>
    <message>
        <source>Partition Recovery</source>
        <translation>Partitionen wiederherstellen</translation>
    </message>
    <message>
        <source>Parts of this file could not be read from the source: they are zeros in the copy.</source>
        <translation>Teile dieser Datei konnten nicht von der Quelle gelesen werden: in der Kopie stehen dort Nullen.</translation>
    </message>
    <message>
        <source>Pictures</source>
        <translation>Bilder</translation>
    </message>
    <message>
        <source>Please wait, scanning system...</source>
        <translation>Bitte warten, das System wird durchsucht...</translation>
    </message>
    <message>
        <source>Quickly recover files deleted from a volume that is still intact.</source>
        <translation>Schnell Dateien wiederherstellen, die von einem noch intakten Laufwerk gelöscht wurden.</translation>
    </message>
    <message>
        <source>Quit recovering?</source>
        <translation>Wiederherstellung abbrechen?</translation>
    </message>
    <message>
        <source>Recover</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Recovered Data Size:</source>
        <translation>Wiederhergestellte Datenmenge:</translation>
    </message>
    <message>
        <source>Recovered Files:</source>
        <translation>Wiederhergestellte Dateien:</translation>
    </message>
    <message>
        <source>Recovering</source>
        <translation>Wiederherstellung</translation>
    </message>
    <message>
        <source>Recovering File Name:</source>
        <translation>Aktuelle Datei:</translation>
    </message>
    <message>
        <source>Recovery Result</source>
        <translation>Ergebnis der Wiederherstellung</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Save Files</source>
        <translation>Dateien speichern</translation>
    </message>
    <message>
        <source>Scan a formatted, damaged or inaccessible volume sector by sector.</source>
        <translation>Ein formatiertes, beschädigtes oder unzugängliches Laufwerk Sektor für Sektor durchsuchen.</translation>
    </message>
    <message>
        <source>Search a whole disk for lost or deleted partitions.</source>
        <translation>Eine ganze Festplatte nach verlorenen oder gelöschten Partitionen durchsuchen.</translation>
    </message>
    <message>
        <source>Select Files</source>
        <translation>Dateien auswählen</translation>
    </message>
    <message>
        <source>Select a partition to recover please.</source>
        <translation>Bitte wählen Sie eine Partition zur Wiederherstellung aus.</translation>
    </message>
    <message>
        <source>Select the partition that held the deleted files, then click Next.</source>
        <translation>Wählen Sie die Partition, auf der die gelöschten Dateien lagen, und klicken Sie auf Weiter.</translation>
    </message>
    <message>
        <source>Selected Files:</source>
        <translation>Ausgewählte Dateien:</translation>
    </message>
    <message>
        <source>The disk image cannot be read.</source>
        <translation>Das Datenträgerabbild kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The search results might be lost if you exit. Click &quot;Export&quot; to save it. Do you exit now?</source>
        <translation>Die Suchergebnisse können beim Beenden verloren gehen. Klicken Sie auf &quot;Exportieren&quot;, um sie zu sichern. Jetzt beenden?</translation>
    </message>
    <message>
        <source>Total Data Size:</source>
        <translation>Gesamte Datenmenge:</translation>
    </message>
    <message>
        <source>Type of Files</source>
        <translation>Dateiarten</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>Welcome to Keldrin</source>
        <translation>Willkommen bei Keldrin</translation>
    </message>
    <message>
        <source>What type of files would you like to recover?</source>
        <translation>Welche Dateiarten möchten Sie wiederherstellen?</translation>
    </message>
    <message>
        <source>Disk Image</source>
        <translation>Datenträgerabbild</translation>
    </message>
    <message>
        <source>Delete Image</source>
        <translation>Abbild entfernen</translation>
    </message>
    <message>
        <source>Option</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Common</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>FAT</source>
        <translation>FAT</translation>
    </message>
    <message>
        <source>NTFS</source>
        <translation>NTFS</translation>
    </message>
    <message>
        <source>RAW</source>
        <translation>RAW</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Use Boot Records</source>
        <translation>Bootsektoren verwenden</translation>
    </message>
    <message>
        <source>Using Boot Records could calculate file system details with better accuracy if the Boot Records is not corrupted. </source>
        <translation>Mit den Bootsektoren lassen sich die Angaben des Dateisystems genauer berechnen, sofern die Bootsektoren nicht beschädigt sind. </translation>
    </message>
    <message>
        <source>Use Partition Tables</source>
        <translation>Partitionstabellen verwenden</translation>
    </message>
    <message>
        <source>Extensive Volumes Search</source>
        <translation>Gründliche Suche nach Volumes</translation>
    </message>
    <message>
        <source>Check DATE field of file descriptors</source>
        <translation>DATUM-Feld der Dateieinträge prüfen</translation>
    </message>
    <message>
        <source>Check TIME field of file descriptors</source>
        <translation>ZEIT-Feld der Dateieinträge prüfen</translation>
    </message>
    <message>
        <source>Use first FAT copy</source>
        <translation>Erste FAT-Kopie verwenden</translation>
    </message>
    <message>
        <source>Use second FAT copy</source>
        <translation>Zweite FAT-Kopie verwenden</translation>
    </message>
    <message>
        <source>Un-check these option could generate a larger number of files, but file content could become less accurate.</source>
        <translation>Ohne diese Optionen werden mehr Dateien gefunden, deren Inhalt aber ungenauer sein kann.</translation>
    </message>
    <message>
        <source>Un-check these options would find more files, especially useful if you are searching for deleted or lost files.</source>
        <translation>Ohne diese Optionen werden mehr Dateien gefunden; besonders nützlich bei der Suche nach gelöschten oder verlorenen Dateien.</translation>
    </message>
    <message>
        <source>Use NTFS files for volume size detection</source>
        <translation>NTFS-Dateien zur Ermittlung der Volume-Größe verwenden</translation>
    </message>
    <message>
        <source>This option may affect the size of located NTFS volumes</source>
        <translation>Diese Option kann die Größe der gefundenen NTFS-Volumes beeinflussen</translation>
    </message>
    <message>
        <source>Use $MFT file</source>
        <translation>$MFT-Datei verwenden</translation>
    </message>
    <message>
        <source>Check this option to enable $MFT data recovery. In most case, it gives better accuracy of data recovery; while if $MFT is corrupted, it may lead to incorrect results.</source>
        <translation>Aktivieren Sie diese Option, um Daten über die $MFT wiederherzustellen. Meist ist die Wiederherstellung so genauer; ist die $MFT jedoch beschädigt, kann sie zu falschen Ergebnissen führen.</translation>
    </message>
    <message>
        <source>Show files that belong to $MFT only</source>
        <translation>Nur Dateien anzeigen, die zur $MFT gehören</translation>
    </message>
    <message>
        <source>Files not included in $MFT probably are garbage, but in some rare cases check this option would locate good copy of files. </source>
        <translation>Dateien außerhalb der $MFT sind meist unbrauchbar, doch in seltenen Fällen findet diese Option gute Kopien von Dateien. </translation>
    </message>
    <message>
        <source>Recover RAW files:</source>
        <translation>RAW-Dateien wiederherstellen:</translation>
    </message>
    <message>
        <source>Maximal file size:</source>
        <translation>Maximale Dateigröße:</translation>
    </message>
    <message>
        <source>Bytes.</source>
        <translation>Byte.</translation>
    </message>
    <message>
        <source>Recover RAW files only</source>
        <translation>Nur RAW-Dateien wiederherstellen</translation>
    </message>
    <message>
        <source>What file types would you like to recover?</source>
        <translation>Welche Dateitypen möchten Sie wiederherstellen?</translation>
    </message>
    <message>
        <source>Graphics</source>
        <translation>Grafiken</translation>
    </message>
    <message>
        <source>Archives</source>
        <translation>Archive</translation>
    </message>
    <message>
        <source>Multimedia</source>
        <translation>Multimedia</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Databases and Financials</source>
        <translation>Datenbanken und Finanzen</translation>
    </message>
    <message>
        <source>%1 files selected, %2 required.</source>
        <translation>%1 Dateien ausgewählt, %2 benötigt.</translation>
    </message>
    <message>
        <source>(Everywhere)</source>
        <translation>(Überall)</translation>
    </message>
    <message>
        <source>, total recovered files: </source>
        <translation>, insgesamt wiederhergestellte Dateien: </translation>
    </message>
    <message>
        <source>Accessed</source>
        <translation>Zugegriffen</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>All files are recovered successfully.</source>
        <translation>Alle Dateien wurden erfolgreich wiederhergestellt.</translation>
    </message>
    <message>
        <source>Are you sure to quit searching?</source>
        <translation>Die Suche wirklich verlassen?</translation>
    </message>
    <message>
        <source>Auto select files</source>
        <translation>Dateien automatisch auswählen</translation>
    </message>
    <message>
        <source>CAUTION! We do NOT recommend you to save the recovered files 
to the same drive because this can reduce the chance of 
successful recovery.

Are you sure to recover files to the same drive?</source>
        <translation>ACHTUNG! Wir raten davon ab, die wiederhergestellten Dateien 
auf demselben Laufwerk zu speichern, denn das kann die Aussicht 
auf eine erfolgreiche Wiederherstellung verringern.

Dateien wirklich auf demselben Laufwerk wiederherstellen?</translation>
    </message>
    <message>
        <source>Case sensitive</source>
        <translation>Groß-/Kleinschreibung beachten</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Cluster</source>
        <translation>Cluster</translation>
    </message>
    <message>
        <source>Compressed</source>
        <translation>Komprimiert</translation>
    </message>
    <message>
        <source>Created</source>
        <translation>Erstellt</translation>
    </message>
    <message>
        <source>Creation Time</source>
        <translation>Erstellungszeit</translation>
    </message>
    <message>
        <source>Cross Link</source>
        <translation>Querverweis</translation>
    </message>
    <message>
        <source>DataAreaSector</source>
        <translation>Datenbereichssektor</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Date:</source>
        <translation>Datum:</translation>
    </message>
    <message>
        <source>Deleted</source>
        <translation>Gelöscht</translation>
    </message>
    <message>
        <source>Encrypted</source>
        <translation>Verschlüsselt</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>File Size</source>
        <translation>Dateigröße</translation>
    </message>
    <message>
        <source>File Type</source>
        <translation>Dateityp</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>Dateiname:</translation>
    </message>
    <message>
        <source>File type:</source>
        <translation>Dateityp:</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>Dateien</translation>
    </message>
    <message>
        <source>Files are recovered unsuccessfully.</source>
        <translation>Die Dateien konnten nicht wiederhergestellt werden.</translation>
    </message>
    <message>
        <source>Files are saved in:</source>
        <translation>Die Dateien wurden gespeichert in:</translation>
    </message>
    <message>
        <source>Files not recovered: </source>
        <translation>Nicht wiederhergestellte Dateien: </translation>
    </message>
    <message>
        <source>Files holding zeros where the source could not be read: </source>
        <translation>Dateien mit Nullen, wo die Quelle nicht lesbar war: </translation>
    </message>
    <message>
        <source>Files need to recover: </source>
        <translation>Wiederherzustellende Dateien: </translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Find Name:</source>
        <translation>Name suchen:</translation>
    </message>
    <message>
        <source>Find Next</source>
        <translation>Weitersuchen</translation>
    </message>
    <message>
        <source>Find by name</source>
        <translation>Nach Namen suchen</translation>
    </message>
    <message>
        <source>Free Space : %1</source>
        <translation>Freier Speicher : %1</translation>
    </message>
    <message>
        <source>Include encrypted files</source>
        <translation>Verschlüsselte Dateien einschließen</translation>
    </message>
    <message>
        <source>Invalid parameter!</source>
        <translation>Ungültiger Parameter!</translation>
    </message>
    <message>
        <source>Invalid path name!</source>
        <translation>Ungültiger Pfadname!</translation>
    </message>
    <message>
        <source>Invalid symbol!</source>
        <translation>Ungültiges Zeichen!</translation>
    </message>
    <message>
        <source>KB</source>
        <translation>KB</translation>
    </message>
    <message>
        <source>Last Access Time</source>
        <translation>Letzter Zugriff</translation>
    </message>
    <message>
        <source>Lay out</source>
        <translation>Anordnung</translation>
    </message>
    <message>
        <source>List</source>
        <translation>Liste</translation>
    </message>
    <message>
        <source>Lost</source>
        <translation>Verloren</translation>
    </message>
    <message>
        <source>Match Case</source>
        <translation>Groß-/Kleinschreibung</translation>
    </message>
    <message>
        <source>Modification Time</source>
        <translation>Änderungszeit</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Geändert</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Name &amp;&amp; Location</source>
        <translation>Name &amp;&amp; Ort</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>No disk in the drive!</source>
        <translation>Kein Datenträger im Laufwerk!</translation>
    </message>
    <message>
        <source>No files found</source>
        <translation>Keine Dateien gefunden</translation>
    </message>
    <message>
        <source>No files match specific criteria.</source>
        <translation>Keine Dateien entsprechen den Kriterien.</translation>
    </message>
    <message>
        <source>No more files found.</source>
        <translation>Keine weiteren Dateien gefunden.</translation>
    </message>
    <message>
        <source>Nothing selected</source>
        <translation>Nichts ausgewählt</translation>
    </message>
    <message>
        <source>Offset</source>
        <translation>Versatz</translation>
    </message>
    <message>
        <source>Other Parameters:</source>
        <translation>Weitere Parameter:</translation>
    </message>
    <message>
        <source>Others</source>
        <translation>Weiteres</translation>
    </message>
    <message>
        <source>Parent</source>
        <translation>Übergeordnet</translation>
    </message>
    <message>
        <source>Parent Sector</source>
        <translation>Übergeordneter Sektor</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>Pfad</translation>
    </message>
    <message>
        <source>Path too long!</source>
        <translation>Pfad zu lang!</translation>
    </message>
    <message>
        <source>Please enter an integer between %1 and %2.</source>
        <translation>Bitte eine ganze Zahl zwischen %1 und %2 eingeben.</translation>
    </message>
    <message>
        <source>Please select a file to recover!</source>
        <translation>Bitte eine Datei zum Wiederherstellen auswählen!</translation>
    </message>
    <message>
        <source>Please select a folder to save the recovered files!</source>
        <translation>Bitte einen Ordner für die wiederhergestellten Dateien auswählen!</translation>
    </message>
    <message>
        <source>Please wait a minute for there are too many files in the directory you selected.</source>
        <translation>Bitte einen Moment warten, der gewählte Ordner enthält sehr viele Dateien.</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>Record sector</source>
        <translation>Datensatzsektor</translation>
    </message>
    <message>
        <source>Recovery</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Report</source>
        <translation>Bericht</translation>
    </message>
    <message>
        <source>Required Space : %1</source>
        <translation>Benötigter Speicher : %1</translation>
    </message>
    <message>
        <source>Resident</source>
        <translation>Resident</translation>
    </message>
    <message>
        <source>Return</source>
        <translation>Zurück zur Liste</translation>
    </message>
    <message>
        <source>Saving is completed</source>
        <translation>Das Speichern ist abgeschlossen</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suche</translation>
    </message>
    <message>
        <source>Search files</source>
        <translation>Dateien suchen</translation>
    </message>
    <message>
        <source>Search location:</source>
        <translation>Suchort:</translation>
    </message>
    <message>
        <source>Sector</source>
        <translation>Sektor</translation>
    </message>
    <message>
        <source>Sector Per Cluster</source>
        <translation>Sektoren pro Cluster</translation>
    </message>
    <message>
        <source>Select a folder to save the recovered files:</source>
        <translation>Ordner für die wiederhergestellten Dateien auswählen:</translation>
    </message>
    <message>
        <source>Select files to save, please.</source>
        <translation>Bitte Dateien zum Speichern auswählen.</translation>
    </message>
    <message>
        <source>Selected %1 in %2 files</source>
        <translation>Ausgewählt: %1 in %2 Dateien</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>Größe:</translation>
    </message>
    <message>
        <source>Some files are recovered successfully.</source>
        <translation>Einige Dateien wurden erfolgreich wiederhergestellt.</translation>
    </message>
    <message>
        <source>Start Sector</source>
        <translation>Startsektor</translation>
    </message>
    <message>
        <source>Temp</source>
        <translation>Temporär</translation>
    </message>
    <message>
        <source>The drive is a RAM disk!</source>
        <translation>Das Laufwerk ist eine RAM-Disk!</translation>
    </message>
    <message>
        <source>The drive is not formatted!</source>
        <translation>Das Laufwerk ist nicht formatiert!</translation>
    </message>
    <message>
        <source>The drive is not ready!</source>
        <translation>Das Laufwerk ist nicht bereit!</translation>
    </message>
    <message>
        <source>The drive is not writable!</source>
        <translation>Auf das Laufwerk kann nicht geschrieben werden!</translation>
    </message>
    <message>
        <source>The free space is not enough, please select another drive.</source>
        <translation>Der freie Speicher reicht nicht aus, bitte ein anderes Laufwerk wählen.</translation>
    </message>
    <message>
        <source>The free space is not enough, please select other drive.</source>
        <translation>Der freie Speicher reicht nicht aus, bitte ein anderes Laufwerk wählen.</translation>
    </message>
    <message>
        <source>The specific drive does not exist!</source>
        <translation>Das angegebene Laufwerk existiert nicht!</translation>
    </message>
    <message>
        <source>Total %1 in %2 files</source>
        <translation>Insgesamt %1 in %2 Dateien</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Unknown error!</source>
        <translation>Unbekannter Fehler!</translation>
    </message>
    <message>
        <source>Used Space : %1</source>
        <translation>Belegter Speicher : %1</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Whole Word</source>
        <translation>Ganzes Wort</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>days.</source>
        <translation>Tagen.</translation>
    </message>
    <message>
        <source>from</source>
        <translation>von</translation>
    </message>
    <message>
        <source>in last</source>
        <translation>in den letzten</translation>
    </message>
    <message>
        <source>less than</source>
        <translation>kleiner als</translation>
    </message>
    <message>
        <source>month.</source>
        <translation>Monaten.</translation>
    </message>
    <message>
        <source>more than</source>
        <translation>größer als</translation>
    </message>
    <message>
        <source>up to</source>
        <translation>bis</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Calculating...</source>
        <translation>Wird berechnet...</translation>
    </message>
    <message>
        <source>Cannot preview this file.</source>
        <translation>Für diese Datei ist keine Vorschau möglich.</translation>
    </message>
    <message>
        <source>Failed to recover this file.</source>
        <translation>Diese Datei konnte nicht wiederhergestellt werden.</translation>
    </message>
    <message>
        <source>Loading file...</source>
        <translation>Datei wird geladen...</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>Laden...</translation>
    </message>
    <message>
        <source>Process:</source>
        <translation>Fortschritt:</translation>
    </message>
    <message>
        <source>Recovering...</source>
        <translation>Wiederherstellung...</translation>
    </message>
    <message>
        <source>Remaining Time:</source>
        <translation>Verbleibende Zeit:</translation>
    </message>
    <message>
        <source>Help on this page</source>
        <translation>Hilfe zu dieser Seite</translation>
    </message>
    <message>
        <source>Damaged size</source>
        <translation>Größe beschädigt</translation>
    </message>
    <message>
        <source>No data</source>
        <translation>Keine Daten</translation>
    </message>
    <message>
        <source>Check</source>
        <translation>Prüfung</translation>
    </message>
    <message>
        <source>Whole</source>
        <translation>Vollständig</translation>
    </message>
    <message>
        <source>Truncated</source>
        <translation>Abgeschnitten</translation>
    </message>
    <message>
        <source>Not checkable</source>
        <translation>Nicht prüfbar</translation>
    </message>
    <message>
        <source>Code page of short names:</source>
        <translation>Codepage der Kurznamen:</translation>
    </message>
    <message>
        <source>The code page DOS or Windows wrote the short (8.3) names in: CP850 in western Europe, CP437 in the USA, CP866 for Cyrillic, CP932 for Japanese.</source>
        <translation>Die Codepage, in der DOS oder Windows die Kurznamen (8.3) geschrieben hat: CP850 in Westeuropa, CP437 in den USA, CP866 für Kyrillisch, CP932 für Japanisch.</translation>
    </message>
    <message>
        <source>The code page &quot;%1&quot; is not known. Choose one from the list, such as CP850 or CP437.</source>
        <translation>Die Codepage &quot;%1&quot; ist unbekannt. Wählen Sie eine aus der Liste, etwa CP850 oder CP437.</translation>
    </message>
    <message>
        <source>Damaged size: the stored size was larger than the space given to the file or than its volume; the size shown is what can be read.</source>
        <translation>Größe beschädigt: Die gespeicherte Größe war größer als der Platz der Datei oder als ihr Datenträger; angezeigt wird, was sich lesen lässt.</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Mittel</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Niedrig</translation>
    </message>
    <message>
        <source>$MFT Only</source>
        <translation>Nur $MFT</translation>
    </message>
    <message>
        <source>Partition Tables:</source>
        <translation>Partitionstabellen:</translation>
    </message>
    <message>
        <source>FAT Boot Records:</source>
        <translation>FAT-Bootsektoren:</translation>
    </message>
    <message>
        <source>FAT Folders:</source>
        <translation>FAT-Ordner:</translation>
    </message>
    <message>
        <source>FAT Folder Parts:</source>
        <translation>FAT-Ordnerteile:</translation>
    </message>
    <message>
        <source>NTFS Boot Records:</source>
        <translation>NTFS-Bootsektoren:</translation>
    </message>
    <message>
        <source>NTFS File Records:</source>
        <translation>NTFS-Dateieinträge:</translation>
    </message>
    <message>
        <source>Files Identified:</source>
        <translation>Erkannte Dateien:</translation>
    </message>
    <message>
        <source>Total Files Found:</source>
        <translation>Gefundene Dateien gesamt:</translation>
    </message>
    <message>
        <source>Intelligent Searching</source>
        <translation>Intelligente Suche</translation>
    </message>
    <message>
        <source>Elapsed Time:</source>
        <translation>Verstrichene Zeit:</translation>
    </message>
    <message>
        <source>Show the counters</source>
        <translation>Zähler anzeigen</translation>
    </message>
    <message>
        <source>Hide the counters</source>
        <translation>Zähler ausblenden</translation>
    </message>
    <message>
        <source>Select the partition or disk image to scan sector by sector, then click Next.</source>
        <translation>Wählen Sie die Partition oder das Datenträgerabbild, das Sektor für Sektor durchsucht werden soll, und klicken Sie auf Weiter.</translation>
    </message>
    <message>
        <source>Scan Raw Image File...</source>
        <translation>Rohabbilddatei durchsuchen...</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Scan Raw Image File</source>
        <translation>Rohabbilddatei durchsuchen</translation>
    </message>
    <message>
        <source>Partitions layout on the disk image</source>
        <translation>Partitionsaufteilung des Datenträgerabbilds</translation>
    </message>
    <message>
        <source>Partitions layout on the disk </source>
        <translation>Partitionsaufteilung des Datenträgers </translation>
    </message>
    <message>
        <source>Partitions layout on the partition</source>
        <translation>Partitionsaufteilung der Partition</translation>
    </message>
    <message>
        <source>Partition</source>
        <translation>Partition</translation>
    </message>
    <message>
        <source>Suggestion</source>
        <translation>Empfehlung</translation>
    </message>
    <message>
        <source>Files Match</source>
        <translation>Dateitreffer</translation>
    </message>
    <message>
        <source>Folder Match</source>
        <translation>Ordnertreffer</translation>
    </message>
    <message>
        <source>Partition %1 %2</source>
        <translation>Partition %1 %2</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Select a partition to recover, please.</source>
        <translation>Bitte wählen Sie eine Partition zur Wiederherstellung aus.</translation>
    </message>
    <message>
        <source>No files found!</source>
        <translation>Keine Dateien gefunden!</translation>
    </message>
    <message>
        <source>Return to devices list?</source>
        <translation>Zurück zur Geräteliste?</translation>
    </message>
    <message>
        <source>Select a device to recover please.</source>
        <translation>Bitte wählen Sie ein Gerät zur Wiederherstellung aus.</translation>
    </message>
    <message>
        <source>Please choose a partition to recover.</source>
        <translation>Bitte wählen Sie eine Partition zur Wiederherstellung.</translation>
    </message>
    <message>
        <source>Please select partitions, the number of partitions should be no more than 4 !</source>
        <translation>Bitte wählen Sie Partitionen aus, höchstens 4 !</translation>
    </message>
    <message>
        <source>Do you want to stop searching?</source>
        <translation>Möchten Sie die Suche beenden?</translation>
    </message>
    <message>
        <source>This image file is open!</source>
        <translation>Diese Abbilddatei ist bereits geöffnet!</translation>
    </message>
    <message>
        <source>Rank</source>
        <translation>Rang</translation>
    </message>
    <message>
        <source>File System</source>
        <translation>Dateisystem</translation>
    </message>
    <message>
        <source>From FAT32 DBR</source>
        <translation>Aus FAT32-Bootsektor</translation>
    </message>
    <message>
        <source>From FAT32 Backup DBR</source>
        <translation>Aus FAT32-Sicherungsbootsektor</translation>
    </message>
    <message>
        <source>From FAT16 DBR</source>
        <translation>Aus FAT16-Bootsektor</translation>
    </message>
    <message>
        <source>From FAT12 DBR</source>
        <translation>Aus FAT12-Bootsektor</translation>
    </message>
    <message>
        <source>From folders analysis</source>
        <translation>Aus Ordneranalyse</translation>
    </message>
    <message>
        <source>From files analysis</source>
        <translation>Aus Dateianalyse</translation>
    </message>
    <message>
        <source>Partition Start Sector</source>
        <translation>Startsektor der Partition</translation>
    </message>
    <message>
        <source>Reversed Sector</source>
        <translation>Reservierte Sektoren</translation>
    </message>
    <message>
        <source>Found FAT1</source>
        <translation>FAT1 gefunden</translation>
    </message>
    <message>
        <source>Found FAT2</source>
        <translation>FAT2 gefunden</translation>
    </message>
    <message>
        <source>Sectors Per FAT</source>
        <translation>Sektoren pro FAT</translation>
    </message>
    <message>
        <source>Data Area Start Sector</source>
        <translation>Startsektor des Datenbereichs</translation>
    </message>
    <message>
        <source>Sectors Per Cluster</source>
        <translation>Sektoren pro Cluster</translation>
    </message>
    <message>
        <source>Partition Sectors Count</source>
        <translation>Sektoren der Partition</translation>
    </message>
    <message>
        <source>From first boot record</source>
        <translation>Aus erstem Bootsektor</translation>
    </message>
    <message>
        <source>From last boot record</source>
        <translation>Aus letztem Bootsektor</translation>
    </message>
    <message>
        <source>From mft files pair</source>
        <translation>Aus $MFT-Paar</translation>
    </message>
    <message>
        <source>From single $mft</source>
        <translation>Aus einzelner $MFT</translation>
    </message>
    <message>
        <source>From $mftMirr</source>
        <translation>Aus $MFTMirr</translation>
    </message>
    <message>
        <source>From index/folder comparision</source>
        <translation>Aus Index-/Ordnervergleich</translation>
    </message>
    <message>
        <source>From First RSTR</source>
        <translation>Aus erster RSTR-Seite</translation>
    </message>
    <message>
        <source>From Second RSTR</source>
        <translation>Aus zweiter RSTR-Seite</translation>
    </message>
    <message>
        <source>partition sectors count</source>
        <translation>Sektoren der Partition</translation>
    </message>
    <message>
        <source>data area start sector</source>
        <translation>Startsektor des Datenbereichs</translation>
    </message>
    <message>
        <source>sectors per cluster</source>
        <translation>Sektoren pro Cluster</translation>
    </message>
    <message>
        <source>Total Clusters</source>
        <translation>Cluster insgesamt</translation>
    </message>
    <message>
        <source>Use$MFT</source>
        <translation>$MFT verwenden</translation>
    </message>
    <message>
        <source>ProcessFilesfrom$MFTonly</source>
        <translation>Nur Dateien aus $MFT</translation>
    </message>
    <message>
        <source>Folders match</source>
        <translation>Ordnertreffer</translation>
    </message>
    <message>
        <source>Files match</source>
        <translation>Dateitreffer</translation>
    </message>
    <message>
        <source>Sectors per $mft file record</source>
        <translation>Sektoren pro $MFT-Datensatz</translation>
    </message>
    <message>
        <source>$LogFileMatch</source>
        <translation>$LogFile-Treffer</translation>
    </message>
    <message>
        <source>$AttrDefMatch</source>
        <translation>$AttrDef-Treffer</translation>
    </message>
    <message>
        <source>$UpcaseMatch</source>
        <translation>$UpCase-Treffer</translation>
    </message>
    <message>
        <source>$MFTSector</source>
        <translation>$MFT-Sektor</translation>
    </message>
    <message>
        <source>$LogFileSector</source>
        <translation>$LogFile-Sektor</translation>
    </message>
    <message>
        <source>$AttrDefSector</source>
        <translation>$AttrDef-Sektor</translation>
    </message>
    <message>
        <source>$UpcaseSector</source>
        <translation>$UpCase-Sektor</translation>
    </message>
    <message>
        <source>SectorsCountfromSystemFiles</source>
        <translation>Sektoren laut Systemdateien</translation>
    </message>
    <message>
        <source>Full Scan ( If the partition is not found, please check it and click NEXT )</source>
        <translation>Vollständige Suche ( Wenn die Partition nicht gefunden wurde, hier ankreuzen und auf WEITER klicken )</translation>
    </message>
    <message>
        <source>If the files you need are not found, please select the &quot;Full scan&quot;.</source>
        <translation>Wenn die gesuchten Dateien nicht gefunden wurden, wählen Sie bitte &quot;Vollständige Suche&quot;.</translation>
    </message>
    <message>
        <source>Keldrin can not find any files on this device.</source>
        <translation>Keldrin kann auf diesem Gerät keine Dateien finden.</translation>
    </message>
    <message>
        <source>Quick Partition Searching</source>
        <translation>Schnelle Partitionssuche</translation>
    </message>
    <message>
        <source>Searching the disk for lost partitions. Partitions found:</source>
        <translation>Die Festplatte wird nach verlorenen Partitionen durchsucht. Gefundene Partitionen:</translation>
    </message>
    <message>
        <source>Select a disk to recover please.</source>
        <translation>Bitte wählen Sie eine Festplatte zur Wiederherstellung.</translation>
    </message>
    <message>
        <source>Select the disk or disk image that held the lost partitions, then click Next.</source>
        <translation>Wählen Sie die Festplatte oder das Festplattenabbild mit den verlorenen Partitionen und klicken Sie auf Weiter.</translation>
    </message>
    <message>
        <source>These lost partitions were found on the disk. Select the one to recover, then click Next.</source>
        <translation>Diese verlorenen Partitionen wurden auf der Festplatte gefunden. Wählen Sie die wiederherzustellende und klicken Sie auf Weiter.</translation>
    </message>
    <message>
        <source>Total Sector</source>
        <translation>Sektoren gesamt</translation>
    </message>
    <message>
        <source>Load Recovery State</source>
        <translation>Wiederherstellungsstand laden</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Recovery State File(*.rsf)</source>
        <translation>Wiederherstellungsstand-Datei(*.rsf)</translation>
    </message>
    <message>
        <source>Image File</source>
        <translation>Abbilddatei</translation>
    </message>
    <message>
        <source>Disk</source>
        <translation>Festplatte</translation>
    </message>
    <message>
        <source>Results for</source>
        <translation>Ergebnisse für</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>Save recovery states</source>
        <translation>Wiederherstellungsstand speichern</translation>
    </message>
    <message>
        <source>Restore previous recovery</source>
        <translation>Vorherige Wiederherstellung laden</translation>
    </message>
    <message>
        <source>Failed to restore last search result.</source>
        <translation>Das letzte Suchergebnis konnte nicht wiederhergestellt werden.</translation>
    </message>
    <message>
        <source>CRC check failed,invalid rsf file!</source>
        <translation>CRC-Prüfung fehlgeschlagen, ungültige rsf-Datei!</translation>
    </message>
    <message>
        <source>The search results (.rsf) was exported successfully.</source>
        <translation>Die Suchergebnisse (.rsf) wurden erfolgreich exportiert.</translation>
    </message>
    <message>
        <source>Failed to export the search results (.rsf).</source>
        <translation>Die Suchergebnisse (.rsf) konnten nicht exportiert werden.</translation>
    </message>
    <message>
        <source>Previous Recovery...</source>
        <translation>Vorherige Wiederherstellung...</translation>
    </message>
    <message>
        <source>Saving recovery states...</source>
        <translation>Speichere Wiederherstellungsstand...</translation>
    </message>
    <message>
        <source>This is an invalid image file, please check it!</source>
        <translation>Dies ist eine ungültige Abbilddatei, bitte prüfen Sie sie!</translation>
    </message>
    <message>
        <source>This image has been destroyed. </source>
        <translation>Dieses Abbild ist zerstört. </translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Fastest</source>
        <translation>Am schnellsten</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation>Maximal</translation>
    </message>
    <message>
        <source>Can&apos;t open or it is not an Image File, please check the file!</source>
        <translation>Die Datei lässt sich nicht öffnen oder ist keine Abbilddatei, bitte prüfen Sie sie!</translation>
    </message>
    <message>
        <source>Have not found kdp file, please check the path!</source>
        <translation>Die kdp-Datei wurde nicht gefunden, bitte prüfen Sie den Pfad!</translation>
    </message>
    <message>
        <source>File error! please check the it!</source>
        <translation>Dateifehler! Bitte prüfen Sie die Datei!</translation>
    </message>
    <message>
        <source>This is an INVALID file, please check it!</source>
        <translation>Dies ist eine UNGÜLTIGE Datei, bitte prüfen Sie sie!</translation>
    </message>
    <message>
        <source>Choose how to image the device</source>
        <translation>Wählen Sie, wie das Gerät abgebildet wird</translation>
    </message>
    <message>
        <source>Where the disk image is written</source>
        <translation>Wohin das Datenträgerabbild geschrieben wird</translation>
    </message>
    <message>
        <source>Choose the sectors to image</source>
        <translation>Wählen Sie die abzubildenden Sektoren</translation>
    </message>
    <message>
        <source>Ready to image</source>
        <translation>Bereit zum Abbilden</translation>
    </message>
    <message>
        <source>Imaging</source>
        <translation>Abbild wird erstellt</translation>
    </message>
    <message>
        <source>Imaging finished</source>
        <translation>Abbild fertig</translation>
    </message>
    <message>
        <source>Keldrin disk image (*.kdi)</source>
        <translation>Keldrin-Datenträgerabbild (*.kdi)</translation>
    </message>
    <message>
        <source>Create Disk Image Wizard</source>
        <translation>Assistent: Datenträgerabbild erstellen</translation>
    </message>
    <message>
        <source>Source: %1</source>
        <translation>Quelle: %1</translation>
    </message>
    <message>
        <source>Quick imaging: the whole device, compressed (Normal), in slices of at most 4 GB</source>
        <translation>Schnelles Abbild: das ganze Gerät, komprimiert (Normal), in Teilen von höchstens 4 GB</translation>
    </message>
    <message>
        <source>Advanced imaging: choose the compression, the slice size and the sectors to image</source>
        <translation>Erweitertes Abbild: Komprimierung, Teilgröße und abzubildende Sektoren selbst wählen</translation>
    </message>
    <message>
        <source>An image is read once from the device; recover from the image and keep a failing disk from further wear.</source>
        <translation>Ein Abbild liest das Gerät nur einmal; stellen Sie aus dem Abbild wieder her und schonen Sie so eine versagende Festplatte.</translation>
    </message>
    <message>
        <source>Disk image file:</source>
        <translation>Datenträgerabbild-Datei:</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Durchsuchen...</translation>
    </message>
    <message>
        <source>Compress Disk Image File,compression level:</source>
        <translation>Datenträgerabbild komprimieren, Komprimierungsstufe:</translation>
    </message>
    <message>
        <source>Split Disk Image into slices,maximum size of a slice file:</source>
        <translation>Datenträgerabbild in Teile aufteilen, größte Teildatei:</translation>
    </message>
    <message>
        <source>The device has %1 sectors (%2). Type the first and the last sector to image, or drag over the bar.</source>
        <translation>Das Gerät hat %1 Sektoren (%2). Geben Sie den ersten und den letzten abzubildenden Sektor ein oder ziehen Sie über den Balken.</translation>
    </message>
    <message>
        <source>First sector:</source>
        <translation>Erster Sektor:</translation>
    </message>
    <message>
        <source>Last sector:</source>
        <translation>Letzter Sektor:</translation>
    </message>
    <message>
        <source>Whole device</source>
        <translation>Ganzes Gerät</translation>
    </message>
    <message>
        <source>Click Next to start imaging.</source>
        <translation>Klicken Sie auf Weiter, um das Abbild zu erstellen.</translation>
    </message>
    <message>
        <source>Current file:</source>
        <translation>Aktuelle Datei:</translation>
    </message>
    <message>
        <source>Disk free space:</source>
        <translation>Freier Speicher:</translation>
    </message>
    <message>
        <source>Elapsed time:</source>
        <translation>Vergangene Zeit:</translation>
    </message>
    <message>
        <source>Remaining time:</source>
        <translation>Verbleibende Zeit:</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Fertig stellen</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>Please enter the path of the disk image file.</source>
        <translation>Bitte geben Sie den Pfad der Abbilddatei ein.</translation>
    </message>
    <message>
        <source>There is no free space where the disk image would be written. Please choose another place.</source>
        <translation>Am Zielort ist kein freier Speicher. Bitte wählen Sie einen anderen Ort.</translation>
    </message>
    <message>
        <source>The disk image cannot be written there. Please choose another folder.</source>
        <translation>Das Datenträgerabbild kann dort nicht geschrieben werden. Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>Size: %1</source>
        <translation>Größe: %1</translation>
    </message>
    <message>
        <source>Compression level: %1</source>
        <translation>Komprimierungsstufe: %1</translation>
    </message>
    <message>
        <source>Largest slice file: %1</source>
        <translation>Größte Teildatei: %1</translation>
    </message>
    <message>
        <source>Disk image file: %1</source>
        <translation>Datenträgerabbild-Datei: %1</translation>
    </message>
    <message>
        <source>There is less than 20 MB of free space where the disk image would be written. Imaging is cancelled; please choose another place.</source>
        <translation>Am Zielort sind weniger als 20 MB frei. Das Abbilden wird abgebrochen; bitte wählen Sie einen anderen Ort.</translation>
    </message>
    <message>
        <source>Estimating...</source>
        <translation>Wird geschätzt...</translation>
    </message>
    <message>
        <source>The destination of the disk image is almost full.

Do you want to continue the disk image at another place?</source>
        <translation>Das Ziel des Datenträgerabbilds ist fast voll.

Möchten Sie das Abbild an einem anderen Ort fortsetzen?</translation>
    </message>
    <message>
        <source>There is too little free space there. Please choose another place.</source>
        <translation>Dort ist zu wenig Speicher frei. Bitte wählen Sie einen anderen Ort.</translation>
    </message>
    <message>
        <source>The disk image has been created.</source>
        <translation>Das Datenträgerabbild wurde erstellt.</translation>
    </message>
    <message>
        <source>Imaging was cancelled. The sectors imaged so far can be read from the image.</source>
        <translation>Das Abbilden wurde abgebrochen. Die bisher abgebildeten Sektoren lassen sich aus dem Abbild lesen.</translation>
    </message>
    <message>
        <source>The destination is full. The sectors imaged so far can be read from the image.</source>
        <translation>Das Ziel ist voll. Die bisher abgebildeten Sektoren lassen sich aus dem Abbild lesen.</translation>
    </message>
    <message>
        <source>The disk image could not be written: %1</source>
        <translation>Das Datenträgerabbild konnte nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>Imaged: %1 of %2 blocks, %3 written in %4 slice files</source>
        <translation>Abgebildet: %1 von %2 Blöcken, %3 geschrieben in %4 Teildateien</translation>
    </message>
    <message>
        <source>Unreadable sectors: %1</source>
        <translation>Unlesbare Sektoren: %1</translation>
    </message>
    <message>
        <source>They were imaged as zeros and are listed in %1</source>
        <translation>Sie wurden als Nullen abgebildet und sind in %1 aufgeführt</translation>
    </message>
    <message>
        <source>Do you want to stop imaging? What was written so far stays readable.</source>
        <translation>Möchten Sie das Abbilden beenden? Das bisher Geschriebene bleibt lesbar.</translation>
    </message>
    <message>
        <source>Choose the disk image to open</source>
        <translation>Wählen Sie das zu öffnende Datenträgerabbild</translation>
    </message>
    <message>
        <source>Open Disk Image Wizard</source>
        <translation>Assistent: Datenträgerabbild öffnen</translation>
    </message>
    <message>
        <source>Correct error in Disk Image Configuration</source>
        <translation>Fehler in der Zusammenstellung des Datenträgerabbilds beheben</translation>
    </message>
    <message>
        <source>Disk image file (a Keldrin image &quot;*.kdi&quot;, a raw image of a disk or partition, or an E01, VHD, VHDX, VMDK or QCOW2 image):</source>
        <translation>Datenträgerabbild-Datei (ein Keldrin-Abbild &quot;*.kdi&quot;, ein rohes Abbild einer Festplatte oder Partition oder ein E01-, VHD-, VHDX-, VMDK- oder QCOW2-Abbild):</translation>
    </message>
    <message>
        <source>Raw disk images (*.img *.dd *.raw)</source>
        <translation>Rohe Datenträgerabbilder (*.img *.dd *.raw)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Click Finish to list the image beside the devices.</source>
        <translation>Klicken Sie auf Fertig stellen, um das Abbild neben den Geräten aufzuführen.</translation>
    </message>
    <message>
        <source>Some slice files of the image are not where the image says. Locate each slice marked INVALID, then click Next.</source>
        <translation>Einige Teildateien des Abbilds liegen nicht dort, wo das Abbild sie erwartet. Suchen Sie jeden als UNGÜLTIG markierten Teil und klicken Sie dann auf Weiter.</translation>
    </message>
    <message>
        <source>slice</source>
        <translation>Teil</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Ort</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Add slice</source>
        <translation>Teil hinzufügen</translation>
    </message>
    <message>
        <source>Locate slice</source>
        <translation>Teil suchen</translation>
    </message>
    <message>
        <source>Source disk number: %1</source>
        <translation>Nummer der Quellfestplatte: %1</translation>
    </message>
    <message>
        <source>Compression: %1</source>
        <translation>Komprimierung: %1</translation>
    </message>
    <message>
        <source>Size: %1 (%2 sectors)</source>
        <translation>Größe: %1 (%2 Sektoren)</translation>
    </message>
    <message>
        <source>Slice files: %1</source>
        <translation>Teildateien: %1</translation>
    </message>
    <message>
        <source>Keldrin slice file (*.kdf)</source>
        <translation>Keldrin-Teildatei (*.kdf)</translation>
    </message>
    <message>
        <source>Cancel Wizard ?</source>
        <translation>Assistent abbrechen?</translation>
    </message>
    <message>
        <source>Warning! Not support the image format!</source>
        <translation>Warnung! Dieses Bildformat wird nicht unterstützt!</translation>
    </message>
    <message>
        <source>%1 - File Preview</source>
        <translation>%1 - Dateivorschau</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Einpassen</translation>
    </message>
    <message>
        <source>Best Fit</source>
        <translation>Ins Fenster einpassen</translation>
    </message>
    <message>
        <source>1:1</source>
        <translation>1:1</translation>
    </message>
    <message>
        <source>Actual Size</source>
        <translation>Originalgröße</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Hex</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>%1 x %2 pixels</source>
        <translation>%1 x %2 Pixel</translation>
    </message>
    <message>
        <source>Failed to preview the file. The file is neither a valid Word nor Excel document.</source>
        <translation>Die Vorschau der Datei ist fehlgeschlagen. Die Datei ist weder ein gültiges Word- noch ein Excel-Dokument.</translation>
    </message>
    <message>
        <source>Parts of this file could not be read from the source: they show as zeros.</source>
        <translation>Teile dieser Datei konnten von der Quelle nicht gelesen werden: sie erscheinen als Nullen.</translation>
    </message>
    <message>
        <source>The document viewer could not be started: the document is shown as it is stored.</source>
        <translation>Der Dokumentbetrachter konnte nicht gestartet werden: das Dokument wird so gezeigt, wie es gespeichert ist.</translation>
    </message>
    <message>
        <source>LibreOffice is not installed: the document&apos;s text is shown without its layout.</source>
        <translation>LibreOffice ist nicht installiert: der Text des Dokuments wird ohne sein Layout gezeigt.</translation>
    </message>
    <message>
        <source>LibreOffice could not convert the document: its text is shown without its layout.</source>
        <translation>LibreOffice konnte das Dokument nicht umwandeln: sein Text wird ohne Layout gezeigt.</translation>
    </message>
    <message>
        <source>%1 is not installed: the readable text stored in the document is shown.</source>
        <translation>%1 ist nicht installiert: der lesbare, im Dokument gespeicherte Text wird gezeigt.</translation>
    </message>
    <message>
        <source>%1 could not read the document: the readable text stored in it is shown.</source>
        <translation>%1 konnte das Dokument nicht lesen: der lesbare, darin gespeicherte Text wird gezeigt.</translation>
    </message>
    <message>
        <source>This is not a Word or Excel document: the readable text stored in it is shown.</source>
        <translation>Dies ist kein Word- oder Excel-Dokument: der lesbare, darin gespeicherte Text wird gezeigt.</translation>
    </message>
    <message>
        <source>The text is cut at 16 MiB.</source>
        <translation>Der Text ist nach 16 MiB abgeschnitten.</translation>
    </message>
    <message>
        <source>The document holds no text.</source>
        <translation>Das Dokument enthält keinen Text.</translation>
    </message>
    <message>
        <source>Opening the document...</source>
        <translation>Das Dokument wird geöffnet...</translation>
    </message>
    <message>
        <source>The document is shown in its own window. Close it to go on.</source>
        <translation>Das Dokument wird in einem eigenen Fenster gezeigt. Schließen Sie es, um fortzufahren.</translation>
    </message>
    <message>
        <source>unrtf is not installed: the rich text is shown as it is stored.</source>
        <translation>unrtf ist nicht installiert: der formatierte Text wird so gezeigt, wie er gespeichert ist.</translation>
    </message>
    <message>
        <source>Cannot preview directory.</source>
        <translation>Für einen Ordner gibt es keine Vorschau.</translation>
    </message>
    <message>
        <source>Cannot preview encrypted file.</source>
        <translation>Für eine verschlüsselte Datei gibt es keine Vorschau.</translation>
    </message>
    <message>
        <source>The file is too big to preview. (Max size: 100M)</source>
        <translation>Die Datei ist für die Vorschau zu groß. (Höchstens 100M)</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Please select a file to preview!</source>
        <translation>Bitte wählen Sie eine Datei für die Vorschau aus!</translation>
    </message>
    <message>
        <source>Thumbnail</source>
        <translation>Miniaturansicht</translation>
    </message>
    <message>
        <source>Open Disk Set...</source>
        <translation>Datenträgersatz öffnen...</translation>
    </message>
    <message>
        <source>Open Disk Set</source>
        <translation>Datenträgersatz öffnen</translation>
    </message>
    <message>
        <source>Disk images (*.img *.dd *.raw *.bin);;All files (*)</source>
        <translation>Datenträgerabbilder (*.img *.dd *.raw *.bin);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Disk Set, </source>
        <translation>Datenträgersatz, </translation>
    </message>
    <message>
        <source>Disk Set</source>
        <translation>Datenträgersatz</translation>
    </message>
    <message>
        <source>member missing</source>
        <translation>Mitglied fehlt</translation>
    </message>
    <message>
        <source>member cut short</source>
        <translation>Mitglied gekürzt</translation>
    </message>
    <message>
        <source>Simple</source>
        <translation>Einfach</translation>
    </message>
    <message>
        <source>Spanned</source>
        <translation>Übergreifend</translation>
    </message>
    <message>
        <source>Striped</source>
        <translation>Stripeset</translation>
    </message>
    <message>
        <source>Mirror</source>
        <translation>Spiegelung</translation>
    </message>
    <message>
        <source>RAID-5</source>
        <translation>RAID-5</translation>
    </message>
    <message>
        <source>This image is one disk of a dynamic disk set, and its volumes need the other disks. Open all the disks of the set together with &quot;Open Disk Set...&quot;.</source>
        <translation>Dieses Abbild ist ein Datenträger eines dynamischen Datenträgersatzes; seine Volumes brauchen die anderen Datenträger. Öffnen Sie alle Datenträger des Satzes zusammen mit &quot;Datenträgersatz öffnen...&quot;.</translation>
    </message>
    <message>
        <source>missing disk</source>
        <translation>fehlender Datenträger</translation>
    </message>
    <message>
        <source>Failed to allocate the memory. Please untick &quot;Recover RAW file&quot; in RAW of &quot;Option&quot; and try again. </source>
        <translation>Der Speicher konnte nicht belegt werden. Bitte entfernen Sie den Haken bei &quot;RAW-Dateien wiederherstellen&quot; unter RAW in &quot;Optionen&quot; und versuchen Sie es erneut. </translation>
    </message>
    <message>
        <source>Keldrin has encountered a memory problem and needs to close.
We are sorry for the inconvenience.
You can enlarge your virtual memory and try again.</source>
        <translation>Keldrin hat ein Speicherproblem festgestellt und muss beendet werden.
Wir bitten die Unannehmlichkeiten zu entschuldigen.
Sie können den virtuellen Speicher vergrößern und es erneut versuchen.</translation>
    </message>
    <message>
        <source>Forensic and virtual-machine images (*.E01 *.e01 *.Ex01 *.ex01 *.vhd *.vhdx *.vmdk *.qcow2 *.qcow)</source>
        <translation>Forensische und VM-Abbilder (*.E01 *.e01 *.Ex01 *.ex01 *.vhd *.vhdx *.vmdk *.qcow2 *.qcow)</translation>
    </message>
    <message>
        <source>My File Types</source>
        <translation>Eigene Dateitypen</translation>
    </message>
    <message>
        <source>Saving was cancelled</source>
        <translation>Das Speichern wurde abgebrochen</translation>
    </message>
    <message>
        <source>The recovery was cancelled. Files copied before it stopped: </source>
        <translation>Die Wiederherstellung wurde abgebrochen. Bis dahin kopierte Dateien: </translation>
    </message>
    <message>
        <source>Stopped while writing this file, kept incomplete: </source>
        <translation>Beim Schreiben dieser Datei angehalten, unvollständig behalten: </translation>
    </message>
    <message>
        <source>Do you want to stop recovering and exit?</source>
        <translation>Möchten Sie die Wiederherstellung abbrechen und Keldrin beenden?</translation>
    </message>
    <message>
        <source>Do you want to stop building the directory and exit?</source>
        <translation>Möchten Sie den Aufbau des Verzeichnisses abbrechen und Keldrin beenden?</translation>
    </message>
    <message>
        <source>Do you want to stop searching and exit?</source>
        <translation>Möchten Sie die Suche abbrechen und Keldrin beenden?</translation>
    </message>
    <message>
        <source>Keldrin Help</source>
        <translation>Keldrin-Hilfe</translation>
    </message>
    <message>
        <source>The help could not be opened: no web browser started and no help pages are installed. The help is at </source>
        <translation>Die Hilfe konnte nicht geöffnet werden: Es startete kein Webbrowser, und es sind keine Hilfeseiten installiert. Die Hilfe finden Sie unter </translation>
    </message>
    <message>
        <source>Files matching: %1, ticked: %2.</source>
        <translation>Passende Dateien: %1, markiert: %2.</translation>
    </message>
    <message>
        <source>%1 disk(s) of this computer could not be opened for reading, so their volumes are not listed: the system refused access.</source>
        <translation>%1 Datenträger dieses Computers konnten nicht zum Lesen geöffnet werden, daher werden ihre Volumes nicht aufgeführt: Das System hat den Zugriff verweigert.</translation>
    </message>
    <message>
        <source>%1 disk(s) of this computer could not be opened for reading, so their volumes are not listed. Run Keldrin with the rights to read disks: as root (for example through pkexec), or as a member of the &quot;disk&quot; group.</source>
        <translation>%1 Datenträger dieses Computers konnten nicht zum Lesen geöffnet werden, daher werden ihre Volumes nicht aufgeführt. Starten Sie Keldrin mit dem Recht, Datenträger zu lesen: als root (zum Beispiel über pkexec) oder als Mitglied der Gruppe &quot;disk&quot;.</translation>
    </message>
    <message>
        <source>3DS file</source>
        <translation>3D-Studio-Datei</translation>
    </message>
    <message>
        <source>3GP Multimedia file</source>
        <translation>3GPP-Multimediadatei</translation>
    </message>
    <message>
        <source>Access Project file</source>
        <translation>Access-Projektdatei</translation>
    </message>
    <message>
        <source>ANI file</source>
        <translation>Animierter Windows-Cursor</translation>
    </message>
    <message>
        <source>Adobe Illustrator file</source>
        <translation>Adobe-Illustrator-Dokument</translation>
    </message>
    <message>
        <source>Audio Streaming Format file</source>
        <translation>ASF-Video</translation>
    </message>
    <message>
        <source>AU file</source>
        <translation>ULAW-Audio (Sun)</translation>
    </message>
    <message>
        <source>Audio Video Interleave file</source>
        <translation>AVI-Video</translation>
    </message>
    <message>
        <source>Bitmap file</source>
        <translation>Windows-BMP-Bild</translation>
    </message>
    <message>
        <source>Cabinet file</source>
        <translation>Microsoft-Cabinet-Archiv</translation>
    </message>
    <message>
        <source>COREL Darw file</source>
        <translation>Corel-Draw-Zeichnung</translation>
    </message>
    <message>
        <source>CHM file</source>
        <translation>CHM-Dokument</translation>
    </message>
    <message>
        <source>Corel Draw Corel RAVE Image file</source>
        <translation>Corel-RAVE-Bild</translation>
    </message>
    <message>
        <source>Corel Draw Vector Image file</source>
        <translation>Corel-Draw-Vektorbild</translation>
    </message>
    <message>
        <source>Corel Photo Paint Image file</source>
        <translation>Corel-Photo-Paint-Bild</translation>
    </message>
    <message>
        <source>Canon Raw graphics file</source>
        <translation>Canon-CRW-Rohbild</translation>
    </message>
    <message>
        <source>CSL file</source>
        <translation>CSL-Datei</translation>
    </message>
    <message>
        <source>Cursor file</source>
        <translation>Windows-Cursor</translation>
    </message>
    <message>
        <source>Outlook Express Email file</source>
        <translation>Outlook-Express-E-Mail-Datei</translation>
    </message>
    <message>
        <source>DLL file</source>
        <translation>DLL-Datei</translation>
    </message>
    <message>
        <source>Microsoft Word Document</source>
        <translation>Word-Dokument</translation>
    </message>
    <message>
        <source>AutoCAD Drawing file</source>
        <translation>AutoCAD-Zeichnung</translation>
    </message>
    <message>
        <source>AutoCad DX File</source>
        <translation>DXF-Vektorbild</translation>
    </message>
    <message>
        <source>Enhanced Metafile</source>
        <translation>EMF-Bild</translation>
    </message>
    <message>
        <source>Encapsulated Postscript file</source>
        <translation>EPS-Bild</translation>
    </message>
    <message>
        <source>EXE file</source>
        <translation>DOS/Windows-Programmdatei</translation>
    </message>
    <message>
        <source>Freehand 10 file</source>
        <translation>FreeHand-10-Datei</translation>
    </message>
    <message>
        <source>GIF graphics file</source>
        <translation>GIF-Bild</translation>
    </message>
    <message>
        <source>GZIP compression file</source>
        <translation>Gzip-Archiv</translation>
    </message>
    <message>
        <source>Help file</source>
        <translation>WinHelp-Hilfedatei</translation>
    </message>
    <message>
        <source>HTML Documents file</source>
        <translation>HTML-Dokument</translation>
    </message>
    <message>
        <source>Icon file</source>
        <translation>Windows-Symbol</translation>
    </message>
    <message>
        <source>JPEG Graphics file</source>
        <translation>JPEG-Bild</translation>
    </message>
    <message>
        <source>LZH compression file</source>
        <translation>LHA-Archiv</translation>
    </message>
    <message>
        <source>3d Studio Max file</source>
        <translation>3ds-Max-Datei</translation>
    </message>
    <message>
        <source>Musical Instrument Digital Interface file</source>
        <translation>MIDI-Audio</translation>
    </message>
    <message>
        <source>Access Database file</source>
        <translation>Access-Datenbank</translation>
    </message>
    <message>
        <source>Microsoft Money file</source>
        <translation>Microsoft-Money-Datei</translation>
    </message>
    <message>
        <source>MOF file</source>
        <translation>MOF-Datei</translation>
    </message>
    <message>
        <source>MOV Multimedia file</source>
        <translation>QuickTime-Video</translation>
    </message>
    <message>
        <source>MP3 Music file</source>
        <translation>MP3-Audio</translation>
    </message>
    <message>
        <source>MP4 Multimedia file</source>
        <translation>MPEG-4-Video</translation>
    </message>
    <message>
        <source>Microsoft Project file</source>
        <translation>Microsoft-Project-Datei</translation>
    </message>
    <message>
        <source>Compound file</source>
        <translation>Verbunddokument</translation>
    </message>
    <message>
        <source>Microsoft OneNote file</source>
        <translation>Microsoft-OneNote-Datei</translation>
    </message>
    <message>
        <source>Adobe Portable Document</source>
        <translation>PDF-Dokument</translation>
    </message>
    <message>
        <source>Portable Network Graphic file</source>
        <translation>PNG-Bild</translation>
    </message>
    <message>
        <source>Microsoft PowerPoint Presentation file</source>
        <translation>PowerPoint-Präsentation</translation>
    </message>
    <message>
        <source>Microsoft Publisher Document</source>
        <translation>Microsoft-Publisher-Dokument</translation>
    </message>
    <message>
        <source>Adobe Photoshop file</source>
        <translation>Photoshop-Bild</translation>
    </message>
    <message>
        <source>Paint Shop Pro file</source>
        <translation>Paint-Shop-Pro-Bild</translation>
    </message>
    <message>
        <source>Outlook Email file</source>
        <translation>Outlook-E-Mail-Datei</translation>
    </message>
    <message>
        <source>QuattroPro 7 File</source>
        <translation>Quattro-Pro-7-Datei</translation>
    </message>
    <message>
        <source>RAR compression file</source>
        <translation>RAR-Archiv</translation>
    </message>
    <message>
        <source>RIFF Multimedia file</source>
        <translation>RIFF-Multimediadatei</translation>
    </message>
    <message>
        <source>Rich Text Document</source>
        <translation>RTF-Dokument</translation>
    </message>
    <message>
        <source>Corel Presentation File</source>
        <translation>Corel-Presentations-Datei</translation>
    </message>
    <message>
        <source>ShockWave Flash file</source>
        <translation>Shockwave-Flash-Datei</translation>
    </message>
    <message>
        <source>TAR archive file</source>
        <translation>Tar-Archiv</translation>
    </message>
    <message>
        <source>Tagged Image File</source>
        <translation>TIFF-Bild</translation>
    </message>
    <message>
        <source>True Type Font file</source>
        <translation>TrueType-Schrift</translation>
    </message>
    <message>
        <source>Microsoft Visio Drawing</source>
        <translation>Microsoft-Visio-Dokument</translation>
    </message>
    <message>
        <source>WAVE Multimedia file</source>
        <translation>WAV-Audio</translation>
    </message>
    <message>
        <source>WordPerfect file</source>
        <translation>WordPerfect-Dokument</translation>
    </message>
    <message>
        <source>WordPerfect Documents and Graphics v8</source>
        <translation>WordPerfect/DrawPerfect-Bild</translation>
    </message>
    <message>
        <source>WMF Multimedia file</source>
        <translation>WMF-Bild</translation>
    </message>
    <message>
        <source>Microsoft Excel XML Documents</source>
        <translation>Excel-Tabelle</translation>
    </message>
    <message>
        <source>Zip compression file</source>
        <translation>Zip-Archiv</translation>
    </message>
    <message>
        <source>Raw Files</source>
        <translation>RAW-Dateien</translation>
    </message>
    <message>
        <source>Not deleted</source>
        <translation>Nicht gelöscht</translation>
    </message>
    <message>
        <source>lost (its folder was not found)</source>
        <translation>verwaist (sein Ordner wurde nicht gefunden)</translation>
    </message>
    <message>
        <source>its data overlaps another file&apos;s</source>
        <translation>seine Daten überschneiden sich mit denen einer anderen Datei</translation>
    </message>
    <message>
        <source>damaged size</source>
        <translation>beschädigte Größe</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Read-only</source>
        <translation>Schreibgeschützt</translation>
    </message>
    <message>
        <source>Hidden</source>
        <translation>Versteckt</translation>
    </message>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Archive</source>
        <translation>Archiv</translation>
    </message>
    <message>
        <source>Sparse</source>
        <translation>Lückenhaft (sparse)</translation>
    </message>
    <message>
        <source>%1 (%2 bytes)</source>
        <translation>%1 (%2 Byte)</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Zustand</translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation>Attribute</translation>
    </message>
    <message>
        <source>First sector</source>
        <translation>Erster Sektor</translation>
    </message>
    <message>
        <source>None: the data is kept in the file&apos;s record</source>
        <translation>Keiner: die Daten stehen im Datensatz der Datei</translation>
    </message>
    <message>
        <source>Fragments</source>
        <translation>Fragmente</translation>
    </message>
    <message>
        <source>None: the file is empty</source>
        <translation>Keiner: die Datei ist leer</translation>
    </message>
    <message>
        <source>File system details</source>
        <translation>Details des Dateisystems</translation>
    </message>
    <message>
        <source>NTFS boot sector</source>
        <translation>NTFS-Bootsektor</translation>
    </message>
    <message>
        <source>FAT boot sector</source>
        <translation>FAT-Bootsektor</translation>
    </message>
    <message>
        <source>Ext2/3 superblock</source>
        <translation>Ext2/3-Superblock</translation>
    </message>
    <message>
        <source>NTFS backup boot sector at %1</source>
        <translation>NTFS-Sicherungsbootsektor bei %1</translation>
    </message>
    <message>
        <source>FAT32 backup boot sector at %1</source>
        <translation>FAT32-Sicherungsbootsektor bei %1</translation>
    </message>
    <message>
        <source>backup GPT entry %1 (%2)</source>
        <translation>Sicherungs-GPT-Eintrag %1 (%2)</translation>
    </message>
    <message>
        <source>Region: sectors %1 to %2</source>
        <translation>Bereich: Sektoren %1 bis %2</translation>
    </message>
    <message>
        <source>VALID</source>
        <translation>GÜLTIG</translation>
    </message>
    <message>
        <source>INVALID</source>
        <translation>UNGÜLTIG</translation>
    </message>
    <message>
        <source>This file is not a disk image: it is empty, or a document, picture, recording or archive.</source>
        <translation>Diese Datei ist kein Datenträgerabbild: sie ist leer oder ein Dokument, Bild, eine Aufnahme oder ein Archiv.</translation>
    </message>
    <message>
        <source>The file system of this volume is not recognised, so its deleted files cannot be listed. Search it with &quot;Complete Recovery&quot;, which finds files without it.</source>
        <translation>Das Dateisystem dieses Laufwerks wurde nicht erkannt, daher können seine gelöschten Dateien nicht aufgelistet werden. Durchsuchen Sie es mit der „Vollständigen Wiederherstellung“, die Dateien auch ohne Dateisystem findet.</translation>
    </message>
    <message>
        <source>This is the disk image being read. Choose a folder elsewhere for the recovered files.</source>
        <translation>Dies ist das Datenträgerabbild, das gelesen wird. Wählen Sie für die wiederhergestellten Dateien einen Ordner an anderer Stelle.</translation>
    </message>
    <message>
        <source>This path lies inside the disk image being read, which is a file and holds no folders. Choose a folder elsewhere for the recovered files.</source>
        <translation>Dieser Pfad liegt im Datenträgerabbild, das gelesen wird; es ist eine Datei und enthält keine Ordner. Wählen Sie für die wiederhergestellten Dateien einen Ordner an anderer Stelle.</translation>
    </message>
    <message>
        <source>A part of this path is a file, not a folder. Choose a folder for the recovered files.</source>
        <translation>Ein Teil dieses Pfades ist eine Datei, kein Ordner. Wählen Sie einen Ordner für die wiederhergestellten Dateien.</translation>
    </message>
    <message>
        <source>You cannot write in this folder. Choose a folder of your own, or ask its owner for write access.</source>
        <translation>Sie können in diesem Ordner nicht schreiben. Wählen Sie einen eigenen Ordner oder bitten Sie seinen Besitzer um Schreibrechte.</translation>
    </message>
    <message>
        <source>Type or choose the disk image to open.</source>
        <translation>Geben Sie das zu öffnende Datenträgerabbild ein oder wählen Sie es aus.</translation>
    </message>
</context>
</TS>
