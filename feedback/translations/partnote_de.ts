<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Partnote</name>
    <message>
        <source>Uninstall Feedback</source>
        <translation>Feedback zur Deinstallation</translation>
    </message>
    <message>
        <source>Your feedback is important and highly appreciated. Thank you for your support!</source>
        <translation>Ihr Feedback ist uns wichtig und sehr willkommen. Vielen Dank für Ihre Unterstützung!</translation>
    </message>
    <message>
        <source>Why do you uninstall the Demo:</source>
        <translation>Warum deinstallieren Sie die Demo:</translation>
    </message>
    <message>
        <source>Reason:</source>
        <translation>Grund:</translation>
    </message>
    <message>
        <source>The information you provide will only be used to contact you regarding this feedback. </source>
        <translation>Ihre Angaben werden nur verwendet, um Sie zu diesem Feedback zu kontaktieren. </translation>
    </message>
    <message>
        <source>Send Feedback</source>
        <translation>Feedback senden</translation>
    </message>
    <message>
        <source>Skip Feedback</source>
        <translation>Feedback überspringen</translation>
    </message>
    <message>
        <source>The feedback was not sent.</source>
        <translation>Das Feedback wurde nicht gesendet.</translation>
    </message>
    <message>
        <source>Please choose a reason:</source>
        <translation>Bitte wählen Sie einen Grund:</translation>
    </message>
    <message>
        <source>Comments:</source>
        <translation>Anmerkungen:</translation>
    </message>
    <message>
        <source>The product has too many features, I just need a simple tool.</source>
        <translation>Das Produkt hat zu viele Funktionen, ich brauche nur ein einfaches Werkzeug.</translation>
    </message>
    <message>
        <source>What features do you need?</source>
        <translation>Welche Funktionen brauchen Sie?</translation>
    </message>
    <message>
        <source>The product is too complicated, I don&apos;t know how to use it.</source>
        <translation>Das Produkt ist zu kompliziert, ich weiß nicht, wie man es benutzt.</translation>
    </message>
    <message>
        <source>Which part do you think is complicated?</source>
        <translation>Welcher Teil ist Ihrer Meinung nach kompliziert?</translation>
    </message>
    <message>
        <source>The price is too high.</source>
        <translation>Der Preis ist zu hoch.</translation>
    </message>
    <message>
        <source>What price do you think is reasonable?</source>
        <translation>Welchen Preis halten Sie für angemessen?</translation>
    </message>
    <message>
        <source>The Demo has too many limitations.</source>
        <translation>Die Demo hat zu viele Einschränkungen.</translation>
    </message>
    <message>
        <source>What features do you want to evaluate in the Demo?</source>
        <translation>Welche Funktionen möchten Sie in der Demo testen?</translation>
    </message>
    <message>
        <source>I don&apos;t like this product.</source>
        <translation>Mir gefällt dieses Produkt nicht.</translation>
    </message>
    <message>
        <source>What is the worst thing about our product?</source>
        <translation>Was ist das Schlechteste an unserem Produkt?</translation>
    </message>
    <message>
        <source>I found a better product.</source>
        <translation>Ich habe ein besseres Produkt gefunden.</translation>
    </message>
    <message>
        <source>What is it?</source>
        <translation>Welches?</translation>
    </message>
    <message>
        <source>This product is not what I need.</source>
        <translation>Dieses Produkt ist nicht das, was ich brauche.</translation>
    </message>
    <message>
        <source>What kind of product do you need?</source>
        <translation>Was für ein Produkt brauchen Sie?</translation>
    </message>
    <message>
        <source>I have ordered the full version.</source>
        <translation>Ich habe die Vollversion bestellt.</translation>
    </message>
    <message>
        <source>Other(Please fill in additional comments)</source>
        <translation>Sonstiges (bitte Anmerkungen ergänzen)</translation>
    </message>
    <message>
        <source>Please contact me regarding this feedback.</source>
        <translation>Bitte kontaktieren Sie mich zu diesem Feedback.</translation>
    </message>
</context>
</TS>
