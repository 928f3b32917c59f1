#include "ui/app/ShownNames.h"

#include <QRegularExpression>
#include <QStringList>
#include <cstring>

#include "engine/devices/Volume.h"
#include "engine/model/FileProperties.h"
#include "engine/raw/RawFileType.h"

namespace keldrin::ui {
namespace {

// The built-in RAW types' descriptions as the catalogue words them, for lupdate: the catalogue is
// the engine's and stays English; the window shows them through Tr. RawTypeNamesTest keeps this
// list equal to the catalogue.
constexpr const char* kRawTypeDescriptions[] = {
    QT_TRANSLATE_NOOP("Keldrin", "3DS file"),
    QT_TRANSLATE_NOOP("Keldrin", "3GP Multimedia file"),
    QT_TRANSLATE_NOOP("Keldrin", "Access Project file"),
    QT_TRANSLATE_NOOP("Keldrin", "ANI file"),
    QT_TRANSLATE_NOOP("Keldrin", "Adobe Illustrator file"),
    QT_TRANSLATE_NOOP("Keldrin", "Audio Streaming Format file"),
    QT_TRANSLATE_NOOP("Keldrin", "AU file"),
    QT_TRANSLATE_NOOP("Keldrin", "Audio Video Interleave file"),
    QT_TRANSLATE_NOOP("Keldrin", "Bitmap file"),
    QT_TRANSLATE_NOOP("Keldrin", "Cabinet file"),
    QT_TRANSLATE_NOOP("Keldrin", "COREL Darw file"),
    QT_TRANSLATE_NOOP("Keldrin", "CHM file"),
    QT_TRANSLATE_NOOP("Keldrin", "Corel Draw Corel RAVE Image file"),
    QT_TRANSLATE_NOOP("Keldrin", "Corel Draw Vector Image file"),
    QT_TRANSLATE_NOOP("Keldrin", "Corel Photo Paint Image file"),
    QT_TRANSLATE_NOOP("Keldrin", "Canon Raw graphics file"),
    QT_TRANSLATE_NOOP("Keldrin", "CSL file"),
    QT_TRANSLATE_NOOP("Keldrin", "Cursor file"),
    QT_TRANSLATE_NOOP("Keldrin", "Outlook Express Email file"),
    QT_TRANSLATE_NOOP("Keldrin", "DLL file"),
    QT_TRANSLATE_NOOP("Keldrin", "Microsoft Word Document"),
    QT_TRANSLATE_NOOP("Keldrin", "AutoCAD Drawing file"),
    QT_TRANSLATE_NOOP("Keldrin", "AutoCad DX File"),
    QT_TRANSLATE_NOOP("Keldrin", "Enhanced Metafile"),
    QT_TRANSLATE_NOOP("Keldrin", "Encapsulated Postscript file"),
    QT_TRANSLATE_NOOP("Keldrin", "EXE file"),
    QT_TRANSLATE_NOOP("Keldrin", "Freehand 10 file"),
    QT_TRANSLATE_NOOP("Keldrin", "GIF graphics file"),
    QT_TRANSLATE_NOOP("Keldrin", "GZIP compression file"),
    QT_TRANSLATE_NOOP("Keldrin", "Help file"),
    QT_TRANSLATE_NOOP("Keldrin", "HTML Documents file"),
    QT_TRANSLATE_NOOP("Keldrin", "Icon file"),
    QT_TRANSLATE_NOOP("Keldrin", "JPEG Graphics file"),
    QT_TRANSLATE_NOOP("Keldrin", "LZH compression file"),
    QT_TRANSLATE_NOOP("Keldrin", "3d Studio Max file"),
    QT_TRANSLATE_NOOP("Keldrin", "Musical Instrument Digital Interface file"),
    QT_TRANSLATE_NOOP("Keldrin", "Access Database file"),
    QT_TRANSLATE_NOOP("Keldrin", "Microsoft Money file"),
    QT_TRANSLATE_NOOP("Keldrin", "MOF file"),
    QT_TRANSLATE_NOOP("Keldrin", "MOV Multimedia file"),
    QT_TRANSLATE_NOOP("Keldrin", "MP3 Music file"),
    QT_TRANSLATE_NOOP("Keldrin", "MP4 Multimedia file"),
    QT_TRANSLATE_NOOP("Keldrin", "Microsoft Project file"),
    QT_TRANSLATE_NOOP("Keldrin", "Compound file"),
    QT_TRANSLATE_NOOP("Keldrin", "Microsoft OneNote file"),
    QT_TRANSLATE_NOOP("Keldrin", "Adobe Portable Document"),
    QT_TRANSLATE_NOOP("Keldrin", "Portable Network Graphic file"),
    QT_TRANSLATE_NOOP("Keldrin", "Microsoft PowerPoint Presentation file"),
    QT_TRANSLATE_NOOP("Keldrin", "Microsoft Publisher Document"),
    QT_TRANSLATE_NOOP("Keldrin", "Adobe Photoshop file"),
    QT_TRANSLATE_NOOP("Keldrin", "Paint Shop Pro file"),
    QT_TRANSLATE_NOOP("Keldrin", "Outlook Email file"),
    QT_TRANSLATE_NOOP("Keldrin", "QuattroPro 7 File"),
    QT_TRANSLATE_NOOP("Keldrin", "RAR compression file"),
    QT_TRANSLATE_NOOP("Keldrin", "RIFF Multimedia file"),
    QT_TRANSLATE_NOOP("Keldrin", "Rich Text Document"),
    QT_TRANSLATE_NOOP("Keldrin", "Corel Presentation File"),
    QT_TRANSLATE_NOOP("Keldrin", "ShockWave Flash file"),
    QT_TRANSLATE_NOOP("Keldrin", "TAR archive file"),
    QT_TRANSLATE_NOOP("Keldrin", "Tagged Image File"),
    QT_TRANSLATE_NOOP("Keldrin", "True Type Font file"),
    QT_TRANSLATE_NOOP("Keldrin", "Microsoft Visio Drawing"),
    QT_TRANSLATE_NOOP("Keldrin", "WAVE Multimedia file"),
    QT_TRANSLATE_NOOP("Keldrin", "WordPerfect file"),
    QT_TRANSLATE_NOOP("Keldrin", "WordPerfect Documents and Graphics v8"),
    QT_TRANSLATE_NOOP("Keldrin", "WMF Multimedia file"),
    QT_TRANSLATE_NOOP("Keldrin", "Microsoft Excel XML Documents"),
    QT_TRANSLATE_NOOP("Keldrin", "Zip compression file"),
};

// The folder that holds the carved files, named by the RAW tree builder.
constexpr const char* kRawFilesFolder = QT_TRANSLATE_NOOP("Keldrin", "Raw Files");

bool Listed(const char* name) {
    if (std::strcmp(name, kRawFilesFolder) == 0) return true;
    for (const char* description : kRawTypeDescriptions)
        if (std::strcmp(name, description) == 0) return true;
    return false;
}

}  // namespace

QString RawTypeName(int type) {
    const char* description = RawFileType::Description(type);
    // The user's own types are named by their scripts; only the built-in ones have a translation.
    if (type >= 0 && type < kRawBuiltInTypeCount && Listed(description)) return Tr(description);
    return QString::fromUtf8(description);
}

std::vector<const char*> TranslatedRawTypeDescriptions() {
    return {std::begin(kRawTypeDescriptions), std::end(kRawTypeDescriptions)};
}

QString ShownName(const CFileNode* node) {
    const IFileProperties* p = node ? node->GetProperties() : nullptr;
    if (!p) return {};
    const char* name = p->GetName();
    // Only the folders the RAW tree builder names after a type; a file or a folder of a volume
    // keeps the name it was found under, whatever it reads.
    if (node->GetFileSystemType() == kFsRaw && IsFolder(p) && Listed(name)) return Tr(name);
    return QString::fromUtf8(name);
}

QString ShownFoundHow(const QString& how) {
    struct Phrase {
        const char* english;  // a pattern: the number and the type name are captured
        const char* shown;
    };
    static const Phrase kPhrases[] = {
        {"^NTFS boot sector$", QT_TRANSLATE_NOOP("Keldrin", "NTFS boot sector")},
        {"^FAT boot sector$", QT_TRANSLATE_NOOP("Keldrin", "FAT boot sector")},
        {"^Ext2/3 superblock$", QT_TRANSLATE_NOOP("Keldrin", "Ext2/3 superblock")},
        {"^NTFS backup boot sector at (\\d+)$",
         QT_TRANSLATE_NOOP("Keldrin", "NTFS backup boot sector at %1")},
        {"^FAT32 backup boot sector at (\\d+)$",
         QT_TRANSLATE_NOOP("Keldrin", "FAT32 backup boot sector at %1")},
        {"^backup GPT entry (\\d+) \\((.*)\\)$", QT_TRANSLATE_NOOP("Keldrin", "backup GPT entry %1 (%2)")},
    };
    QStringList parts = how.split(QStringLiteral(", "));
    for (QString& part : parts) {
        for (const Phrase& phrase : kPhrases) {
            const QRegularExpressionMatch match =
                QRegularExpression(QString::fromLatin1(phrase.english)).match(part);
            if (!match.hasMatch()) continue;
            QString shown = Tr(phrase.shown);
            for (int i = 1; i <= match.lastCapturedIndex(); ++i) shown = shown.arg(match.captured(i));
            part = shown;
            break;
        }
    }
    return parts.join(QStringLiteral(", "));
}

QString ShownPath(const CFileNode* node) {
    QStringList names;
    for (; node && node->GetParent(); node = node->GetParent()) names.prepend(ShownName(node));
    return names.join('/');
}

}  // namespace keldrin::ui
