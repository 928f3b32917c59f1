/*
 * Turns a file-type index into the raw analysers that recognise that type, and builds the full set
 * the scan asks in turn. BuildAnalyserList appends, for one index, the analyser or analysers its
 * case names: several indices share one analyser, and a few get two. AppendAllAnalysers appends
 * every built-in analyser once and then the custom one, and BuiltInAnalyserFactory hands both
 * functions over together. Neither function clears the list, so the caller decides whether it
 * starts empty.
 */
#include "engine/raw/BuiltInAnalysers.h"

#include <memory>

#include "engine/raw/analysers/File3DSAnalyser.h"
#include "engine/raw/analysers/File3GPAnalyser.h"
#include "engine/raw/analysers/FileASFAnalyser.h"
#include "engine/raw/analysers/FileAUAnalyser.h"
#include "engine/raw/analysers/FileBMPAnalyser.h"
#include "engine/raw/analysers/FileCABAnalyser.h"
#include "engine/raw/analysers/FileCHMAnalyser.h"
#include "engine/raw/analysers/FileCPTAnalyser.h"
#include "engine/raw/analysers/FileCRWAnalyser.h"
#include "engine/raw/analysers/FileDBXAnalyser.h"
#include "engine/raw/analysers/FileDWGAnalyser.h"
#include "engine/raw/analysers/FileDXFAnalyser.h"
#include "engine/raw/analysers/FileEMFAnalyser.h"
#include "engine/raw/analysers/FileEPSAnalyser.h"
#include "engine/raw/analysers/FileFH11Analyser.h"
#include "engine/raw/analysers/FileGIFAnalyser.h"
#include "engine/raw/analysers/FileGZAnalyser.h"
#include "engine/raw/analysers/FileHLPAnalyser.h"
#include "engine/raw/analysers/FileHTMAnalyser.h"
#include "engine/raw/analysers/FileICOAnalyser.h"
#include "engine/raw/analysers/FileJPGAnalyser.h"
#include "engine/raw/analysers/FileLZHAnalyser.h"
#include "engine/raw/analysers/FileLowDocAnalyser.h"
#include "engine/raw/analysers/FileMDBAnalyser.h"
#include "engine/raw/analysers/FileMIDAnalyser.h"
#include "engine/raw/analysers/FileMNYAnalyser.h"
#include "engine/raw/analysers/FileMOVAnalyser.h"
#include "engine/raw/analysers/FileMP3Analyser.h"
#include "engine/raw/analysers/FileMP4Analyser.h"
#include "engine/raw/analysers/FileOLEAnalyser.h"
#include "engine/raw/analysers/FileONEAnalyser.h"
#include "engine/raw/analysers/FilePDFAnalyser.h"
#include "engine/raw/analysers/FilePNGAnalyser.h"
#include "engine/raw/analysers/FilePSDAnalyser.h"
#include "engine/raw/analysers/FilePSPAnalyser.h"
#include "engine/raw/analysers/FilePSTAnalyser.h"
#include "engine/raw/analysers/FileRARAnalyser.h"
#include "engine/raw/analysers/FileRIFFAnalyser.h"
#include "engine/raw/analysers/FileRTFAnalyser.h"
#include "engine/raw/analysers/FileSWFAnalyser.h"
#include "engine/raw/analysers/FileTARAnalyser.h"
#include "engine/raw/analysers/FileTIFAnalyser.h"
#include "engine/raw/analysers/FileTTFAnalyser.h"
#include "engine/raw/analysers/FileUnicodeHTMAnalyser.h"
#include "engine/raw/analysers/FileWMFAnalyser.h"
#include "engine/raw/analysers/FileWPDAnalyser.h"
#include "engine/raw/analysers/FileZIPAnalyser.h"
#include "engine/raw/custom/CustomFileAnalyser.h"

namespace keldrin {
namespace {

// Each call makes a new default-constructed analyser, owned by the list through its unique_ptr.
template <class T>
void Add(RawAnalysers& list) {
    list.push_back(std::make_unique<T>());
}

}  // namespace

// Appends, for one type index, the analysers its case names, in that order; nothing already in the
// list is touched. Several indices share one analyser, and DOC, HTM, SHW, WPD and WPG each get
// two.
void BuildAnalyserList(int type, RawAnalysers& list) {
    switch (type) {
        case 1:  // 3DS
            Add<File3DSAnalyser>(list);
            break;
        case 2:  // 3GP
            Add<File3GPAnalyser>(list);
            break;
        // Eight indices, each handled by FileRIFFAnalyser alone.
        case 4:   // ANI
        case 8:   // AVI
        case 11:  // CDR
        case 13:  // CLK
        case 14:  // CMX
        case 17:  // CSL
        case 55:  // RIFF
        case 63:  // WAV
            Add<FileRIFFAnalyser>(list);
            break;
        // AI shares the PDF analyser.
        case 5:   // AI
        case 46:  // PDF
            Add<FilePDFAnalyser>(list);
            break;
        case 6:  // ASF
            Add<FileASFAnalyser>(list);
            break;
        case 7:  // AU
            Add<FileAUAnalyser>(list);
            break;
        case 9:  // BMP
            Add<FileBMPAnalyser>(list);
            break;
        case 10:  // CAB
            Add<FileCABAnalyser>(list);
            break;
        case 12:  // CHM
            Add<FileCHMAnalyser>(list);
            break;
        case 15:  // CPT
            Add<FileCPTAnalyser>(list);
            break;
        case 16:  // CRW
            Add<FileCRWAnalyser>(list);
            break;
        // Cursors and icons share one analyser.
        case 18:  // CUR
        case 32:  // ICO
            Add<FileICOAnalyser>(list);
            break;
        case 19:  // DBX
            Add<FileDBXAnalyser>(list);
            break;
        case 21:  // DOC
            // FileOLEAnalyser goes in first and FileLowDocAnalyser second; the list keeps this
            // order.
            Add<FileOLEAnalyser>(list);
            Add<FileLowDocAnalyser>(list);
            break;
        case 22:  // DWG
            Add<FileDWGAnalyser>(list);
            break;
        case 23:  // DXF
            Add<FileDXFAnalyser>(list);
            break;
        case 24:  // EMF
            Add<FileEMFAnalyser>(list);
            break;
        case 25:  // EPS
            Add<FileEPSAnalyser>(list);
            break;
        case 27:  // FH11
            Add<FileFH11Analyser>(list);
            break;
        case 28:  // GIF
            Add<FileGIFAnalyser>(list);
            break;
        case 29:  // GZ
            Add<FileGZAnalyser>(list);
            break;
        case 30:  // HLP
            Add<FileHLPAnalyser>(list);
            break;
        case 31:  // HTM
            // FileHTMAnalyser first, then FileUnicodeHTMAnalyser.
            Add<FileHTMAnalyser>(list);
            Add<FileUnicodeHTMAnalyser>(list);
            break;
        case 33:  // JPG
            Add<FileJPGAnalyser>(list);
            break;
        case 34:  // LZH
            Add<FileLZHAnalyser>(list);
            break;
        // Ten indices that get FileOLEAnalyser and nothing else.
        case 3:   // ADP
        case 35:  // MAX
        case 39:  // MOF
        case 43:  // MPP
        case 44:  // OLE
        case 48:  // PPT
        case 49:  // PUB
        case 53:  // QPW
        case 62:  // VSD
        case 67:  // XLS
            Add<FileOLEAnalyser>(list);
            break;
        case 36:  // MID
            Add<FileMIDAnalyser>(list);
            break;
        case 37:  // MDB
            Add<FileMDBAnalyser>(list);
            break;
        case 38:  // MNY
            Add<FileMNYAnalyser>(list);
            break;
        case 40:  // MOV
            Add<FileMOVAnalyser>(list);
            break;
        case 41:  // MP3
            Add<FileMP3Analyser>(list);
            break;
        case 42:  // MP4
            Add<FileMP4Analyser>(list);
            break;
        case 45:  // ONE
            Add<FileONEAnalyser>(list);
            break;
        case 47:  // PNG
            Add<FilePNGAnalyser>(list);
            break;
        case 50:  // PSD
            Add<FilePSDAnalyser>(list);
            break;
        case 51:  // PSP
            Add<FilePSPAnalyser>(list);
            break;
        case 52:  // PST
            Add<FilePSTAnalyser>(list);
            break;
        case 54:  // RAR
            Add<FileRARAnalyser>(list);
            break;
        case 56:  // RTF
            Add<FileRTFAnalyser>(list);
            break;
        case 57:  // SHW
        case 64:  // WPD
        case 65:  // WPG
            // As for DOC, FileOLEAnalyser comes before the format's own analyser.
            Add<FileOLEAnalyser>(list);
            Add<FileWPDAnalyser>(list);
            break;
        case 58:  // SWF
            Add<FileSWFAnalyser>(list);
            break;
        case 59:  // TAR
            Add<FileTARAnalyser>(list);
            break;
        case 60:  // TIF
            Add<FileTIFAnalyser>(list);
            break;
        case 61:  // TTF
            Add<FileTTFAnalyser>(list);
            break;
        case 66:  // WMF
            Add<FileWMFAnalyser>(list);
            break;
        case 68:  // ZIP
            Add<FileZIPAnalyser>(list);
            break;
        default:
            // DLL and EXE have none; every other index is one of the user's own types.
            if (type < 1 || type > 68) AppendCustomAnalyser(list);
            break;
    }
}

// Appends 47 built-in analysers, one of each class, then the custom one. Unlike BuildAnalyserList,
// FileOLEAnalyser appears here only once even though DOC, WPD and others also use it.
void AppendAllAnalysers(RawAnalysers& list) {
    // The scan asks them in this order.
    Add<File3DSAnalyser>(list);
    Add<File3GPAnalyser>(list);
    Add<FileASFAnalyser>(list);
    Add<FileAUAnalyser>(list);
    Add<FileBMPAnalyser>(list);
    Add<FileCABAnalyser>(list);
    Add<FileCHMAnalyser>(list);
    Add<FileCPTAnalyser>(list);
    Add<FileCRWAnalyser>(list);
    Add<FileDBXAnalyser>(list);
    Add<FileDWGAnalyser>(list);
    Add<FileDXFAnalyser>(list);
    Add<FileEMFAnalyser>(list);
    Add<FileEPSAnalyser>(list);
    Add<FileFH11Analyser>(list);
    Add<FileGIFAnalyser>(list);
    Add<FileGZAnalyser>(list);
    Add<FileHLPAnalyser>(list);
    Add<FileHTMAnalyser>(list);
    Add<FileICOAnalyser>(list);
    Add<FileJPGAnalyser>(list);
    Add<FileLowDocAnalyser>(list);
    Add<FileLZHAnalyser>(list);
    Add<FileMDBAnalyser>(list);
    Add<FileMIDAnalyser>(list);
    Add<FileMNYAnalyser>(list);
    Add<FileMOVAnalyser>(list);
    Add<FileMP3Analyser>(list);
    Add<FileMP4Analyser>(list);
    Add<FileOLEAnalyser>(list);
    Add<FileONEAnalyser>(list);
    Add<FilePDFAnalyser>(list);
    Add<FilePNGAnalyser>(list);
    Add<FilePSDAnalyser>(list);
    Add<FilePSPAnalyser>(list);
    Add<FilePSTAnalyser>(list);
    Add<FileRARAnalyser>(list);
    Add<FileRIFFAnalyser>(list);
    Add<FileRTFAnalyser>(list);
    Add<FileSWFAnalyser>(list);
    Add<FileTARAnalyser>(list);
    Add<FileTIFAnalyser>(list);
    Add<FileTTFAnalyser>(list);
    Add<FileUnicodeHTMAnalyser>(list);
    Add<FileWMFAnalyser>(list);
    Add<FileWPDAnalyser>(list);
    Add<FileZIPAnalyser>(list);
    // Always last, after every built-in analyser.
    AppendCustomAnalyser(list);
}

RawAnalyserFactory BuiltInAnalyserFactory() {
    // BuildAnalyserList serves a single type and AppendAllAnalysers a scan over every type; the
    // factory carries both, in that order.
    return {BuildAnalyserList, AppendAllAnalysers};
}

}  // namespace keldrin
