/*
 * Turns the file-type choice of this wizard page into a list of extensions. On Next it makes that
 * list the type filter, fills the scan settings with every raw file type the filter lets through,
 * and enters the device page of the chosen mode. The filter is set before the types are picked,
 * because the picking reads it.
 */
#include "ui/controller/CTypeOfFileToRecoveryController.h"

#include <sstream>

#include "engine/raw/RawFileType.h"
#include "shared/ScanSettings.h"
#include "shared/TypeFilter.h"
#include "ui/controller/PageIndex.h"

namespace keldrin::ui {
namespace {

// One space-separated extension list per choice, indexed by choice. The same extension can appear
// in several lists, such as .pst, .avi or .wav.
constexpr const char* kChoiceExtensions[kTypeChoiceCount] = {
    "",
    ".mdb .xls .xla .xlt .xlsx .ppt .ppts .doc .dot .asd .docx .odt .ods .pst .pab .pmd .p65 .ppj .2dp "
    ".ctw .cpg .shw .rpt .d2s .apub .efx .ftw .paf .fdr .fdt .fft .fzd .jtd .jlb .wk3 .wk1 .wk2 .wk4 .wks "
    ".fm3 .wb1 .123 .lwp .mps .one .mpp .pub .puz .vsd .vss .vst .wri .wps .sim .pdf .qpw .dsn .std .wpd "
    ".wcm .wpt .wpg .xml .xsl .svg .xms .nib .opf .ncx .jis .txt",
    ".edb .eml .mbx .bkl .bks .bms .nsf .pst .pab .dbx",
    ".crw .jpg .jpeg .orf .tif .tiff .epx .nef .arw .max .indd .psd .dwg .dxf .hpgl .hpg .plt .skf .dgn "
    ".bmp .cdr .dcd .dcf .eps .emf .fmz .fzb .fh10 .fh11 .fh9 .fh7 .fh8 .raf .gif .shp .gue .gmp .ico .jp2 "
    ".lwo .lws .gdb .mix .vsd .vss .vst .pcx .scr .psp .png .ppm .pgm .pbm .hcr .biz .qxp .qxd .qxb .qxl "
    ".qpt .cad .swf .x3f .sdr .sdt .swi .tcw .wmf .xar",
    ".m4a .m4b .m4p .mp3 .mp1 .mp2 .mid .midi .wav .flv .wma .ogg .ape .acc .avi .navi .mpeg .mpeg-1 "
    ".mpeg-2 .mpeg-4 .mov",
    ".wmv .asf .wma .asx .mts .mzts .hdtv .avi .mov .mp4 .mpg .mpeg .m1v .vro .3gp .3g2 .3gpp .3gp2 .amr "
    ".aif .aiff .cwp .dss .dvf .fla .flp .sc4 .fbx .lso .oog .ogm .oga .ogv .ogx .ram .rns .sib .lib .wav "
    ".swf .dv-avi .divx .wmf .rmvb",
};

}  // namespace

std::vector<std::string> ExtensionsOfChoice(int choice) {
    std::vector<std::string> out;
    // A choice outside the table gives an empty list.
    if (choice < 0 || choice >= kTypeChoiceCount) return out;
    std::istringstream words(kChoiceExtensions[choice]);
    // Splits on whitespace, so ".eml .mbx" gives ".eml" and ".mbx".
    for (std::string word; words >> word;) out.push_back(word);
    return out;
}

CTypeOfFileToRecoveryController::CTypeOfFileToRecoveryController(IWizardHost& host,
                                                                 IWizardPageController* deviceDeleted,
                                                                 IWizardPageController* deviceComplete,
                                                                 IWizardPageController* devicePartition)
    : CWizardPageControllerBase(host, kPageTypeOfFile),
      devices_{deviceDeleted, deviceComplete, devicePartition} {}

bool CTypeOfFileToRecoveryController::GoNext() {
    // mode_ picks one of the three device controllers in constructor order: deleted, complete,
    // partition. A mode out of range, or a null controller, refuses Next.
    if (mode_ < 0 || mode_ > 2 || !devices_[mode_]) return false;
    SetTypeFilter(ExtensionsOfChoice(choice_));
    ScanSettings& settings = GetScanSettings();
    settings.ignoreBadSectors = ignoreBadSectors_;
    std::vector<int>& types = settings.raw.chosenTypes;
    // Cleared first so that a second Next does not add to the types of the first.
    types.clear();
    const bool filterOff = GetTypeFilter().IsOff();
    std::vector<int> all;
    for (int i = kFirstBuiltInRawType; i <= kLastBuiltInRawType; ++i) all.push_back(i);
    for (int i : RawFileType::CustomTypes()) all.push_back(i);
    for (int i : all) {
        // The dot is prepended to match the table's form, so a type whose extension is "jpg" is
        // tested as ".jpg". With the filter off, every built-in and custom type is kept.
        if (!filterOff && !PassesTypeFilter(("." + std::string(RawFileType::Extension(i))).c_str(), false))
            continue;
        types.push_back(i);
    }
    EnterNext(*devices_[mode_]);
    return true;
}

}  // namespace keldrin::ui
