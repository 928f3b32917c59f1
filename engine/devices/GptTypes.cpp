#include "engine/devices/GptTypes.h"

#include <array>
#include <cstdio>

#include "engine/bytes/LeReader.h"

namespace keldrin {
namespace {

constexpr KnownGptType kTypes[] = {
    {"024DEE41-33E7-11D3-9D69-0008C781F39F", "None"},
    {"C12A7328-F81F-11D2-BA4B-00A0C93EC93B", "None"},
    {"E3C9E316-0B5C-4DB8-817D-F92DF00215AE", "Windows"},
    {"EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", "Windows"},
    {"5808C8AA-7E8F-42E0-85D2-E1E90434CFB3", "Windows"},
    {"AF9B60A0-1431-4F62-BC68-3311714A69AD", "Windows"},
    {"75894C1E-3AEB-11D3-B7C1-7B03A0000000", "HP-UX"},
    {"E2A1E728-32E3-11D6-A682-7B03A0000000", "HP-UX"},
    {"EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", "Linux"},
    {"A19D880F-05FC-4D3B-A006-743F0F84911E", "Linux"},
    {"0657FD6D-A4AB-43C4-84E5-0933C84B4F4F", "Linux"},
    {"E6D6D379-F507-44C2-A23C-238F2A3DF928", "Linux"},
    {"8DA63339-0007-60C0-C436-083AC8230908", "Linux"},
    {"516E7CB4-6ECF-11D6-8FF8-00022D09712B", "FreeBSD"},
    {"516E7CB5-6ECF-11D6-8FF8-00022D09712B", "FreeBSD"},
    {"516E7CB6-6ECF-11D6-8FF8-00022D09712B", "FreeBSD"},
    {"516E7CB8-6ECF-11D6-8FF8-00022D09712B", "FreeBSD"},
    {"48465300-0000-11AA-AA11-00306543ECAC", "Mac OS X"},
    {"55465300-0000-11AA-AA11-00306543ECAC", "Mac OS X"},
    {"52414944-0000-11AA-AA11-00306543ECAC", "Mac OS X"},
    {"52414944-5F4F-11AA-AA11-00306543ECAC", "Mac OS X"},
    {"426F6F74-0000-11AA-AA11-00306543ECAC", "Mac OS X"},
    {"4C616265-6C00-11AA-AA11-00306543ECAC", "Mac OS X"},
    {"5265636F-7665-11AA-AA11-00306543ECAC", "Mac OS X"},
    {"6A82CB45-1DD2-11B2-99A6-080020736631", "Solaris"},
    {"6A85CF4D-1DD2-11B2-99A6-080020736631", "Solaris"},
    {"6A87C46F-1DD2-11B2-99A6-080020736631", "Solaris"},
    {"6A8B642B-1DD2-11B2-99A6-080020736631", "Solaris"},
    {"6A898CC3-1DD2-11B2-99A6-080020736631", "Solaris"},
    {"6A8EF2E9-1DD2-11B2-99A6-080020736631", "Solaris"},
    {"6A90BA39-1DD2-11B2-99A6-080020736631", "Solaris"},
    {"6A9283A5-1DD2-11B2-99A6-080020736631", "Solaris"},
    {"6A945A3B-1DD2-11B2-99A6-080020736631", "Solaris"},
    {"6A9630D1-1DD2-11B2-99A6-080020736631", "Solaris"},
    {"6A980767-1DD2-11B2-99A6-080020736631", "Solaris"},
    {"6A96237F-1DD2-11B2-99A6-080020736631", "Solaris"},
    {"6A8D2AC7-1DD2-11B2-99A6-080020736631", "Solaris"},
    // What Linux partitioners write today: file-system data, and the discoverable-partition types
    // (root per architecture, /usr, home, server and variable data, temporary data, extended boot).
    {"0FC63DAF-8483-4772-8E79-3D69D8477DE4", "Linux"},
    {"44479540-F297-41B2-9AF7-D131D5F0458A", "Linux"},
    {"4F68BCE3-E8CD-4DB1-96E7-FBCAF984B709", "Linux"},
    {"69DAD710-2CE4-4E3C-B16C-21A1D49ABED3", "Linux"},
    {"B921B045-1DF0-41C3-AF44-4C6F280D3FAE", "Linux"},
    {"72EC70A6-CF74-40E6-BD49-4BDA08E8F224", "Linux"},
    {"C31C45E6-3F39-412E-80FB-4809C4980599", "Linux"},
    {"5EEAD9A9-FE09-4A1E-A1D7-520D00531306", "Linux"},
    {"77055800-792C-4F94-B39A-98C91B762BB6", "Linux"},
    {"8484680C-9521-48C6-9C11-B0720656F69E", "Linux"},
    {"B0E01050-EE5F-4390-949A-9101B17104E9", "Linux"},
    {"933AC7E1-2EB4-4F13-B844-0E14E2AEF915", "Linux"},
    {"3B8F8425-20E0-4F3B-907F-1A25A76F98E8", "Linux"},
    {"4D21B016-B534-45C2-A9FB-5C16E091FD2D", "Linux"},
    {"7EC6F557-3BC5-4ACA-B293-16EF5DF639D1", "Linux"},
    {"BC13C2FF-59E6-4262-A352-B275FD6F7172", "Linux"},
};

// The names partitioners and the UEFI standard give the types; a name says more than the
// system alone, and the firmware's own types have no system at all.
constexpr GptTypeName kNames[] = {
    {"C12A7328-F81F-11D2-BA4B-00A0C93EC93B", "EFI system partition"},
    {"024DEE41-33E7-11D3-9D69-0008C781F39F", "MBR partition scheme"},
    {"21686148-6449-6E6F-744E-656564454649", "BIOS boot partition"},
    {"E3C9E316-0B5C-4DB8-817D-F92DF00215AE", "Microsoft reserved"},
    {"EBD0A0A2-B9E5-4433-87C0-68B6B72699C7", "Microsoft basic data"},
    {"5808C8AA-7E8F-42E0-85D2-E1E90434CFB3", "Windows LDM metadata"},
    {"AF9B60A0-1431-4F62-BC68-3311714A69AD", "Windows LDM data"},
    {"DE94BBA4-06D1-4D40-A16A-BFD50179D6AC", "Windows recovery environment"},
    {"E75CAF8F-F680-4CEE-AFA3-B001E56EFC2D", "Windows Storage Spaces"},
    {"558D43C5-A1AC-43C0-AAC8-D1472B2923D1", "Windows Storage Replica"},
    {"75894C1E-3AEB-11D3-B7C1-7B03A0000000", "HP-UX data"},
    {"E2A1E728-32E3-11D6-A682-7B03A0000000", "HP-UX service"},
    {"0FC63DAF-8483-4772-8E79-3D69D8477DE4", "Linux filesystem data"},
    {"0657FD6D-A4AB-43C4-84E5-0933C84B4F4F", "Linux swap"},
    {"E6D6D379-F507-44C2-A23C-238F2A3DF928", "Linux LVM"},
    {"A19D880F-05FC-4D3B-A006-743F0F84911E", "Linux RAID"},
    {"CA7D7CCB-63ED-4C53-861C-1742536059CC", "Linux LUKS"},
    {"8DA63339-0007-60C0-C436-083AC8230908", "Linux reserved"},
    {"933AC7E1-2EB4-4F13-B844-0E14E2AEF915", "Linux /home"},
    {"3B8F8425-20E0-4F3B-907F-1A25A76F98E8", "Linux /srv"},
    {"4D21B016-B534-45C2-A9FB-5C16E091FD2D", "Linux /var"},
    {"7EC6F557-3BC5-4ACA-B293-16EF5DF639D1", "Linux /var/tmp"},
    {"BC13C2FF-59E6-4262-A352-B275FD6F7172", "Linux extended boot"},
    {"44479540-F297-41B2-9AF7-D131D5F0458A", "Linux root (x86)"},
    {"4F68BCE3-E8CD-4DB1-96E7-FBCAF984B709", "Linux root (x86-64)"},
    {"69DAD710-2CE4-4E3C-B16C-21A1D49ABED3", "Linux root (ARM)"},
    {"B921B045-1DF0-41C3-AF44-4C6F280D3FAE", "Linux root (ARM64)"},
    {"72EC70A6-CF74-40E6-BD49-4BDA08E8F224", "Linux root (RISC-V 64)"},
    {"C31C45E6-3F39-412E-80FB-4809C4980599", "Linux root (PowerPC 64 LE)"},
    {"5EEAD9A9-FE09-4A1E-A1D7-520D00531306", "Linux root (s390x)"},
    {"77055800-792C-4F94-B39A-98C91B762BB6", "Linux root (LoongArch 64)"},
    {"8484680C-9521-48C6-9C11-B0720656F69E", "Linux /usr (x86-64)"},
    {"B0E01050-EE5F-4390-949A-9101B17104E9", "Linux /usr (ARM64)"},
    {"83BD6B9D-7F41-11DC-BE0B-001560B84F0F", "FreeBSD boot"},
    {"516E7CB4-6ECF-11D6-8FF8-00022D09712B", "FreeBSD data"},
    {"516E7CB5-6ECF-11D6-8FF8-00022D09712B", "FreeBSD swap"},
    {"516E7CB6-6ECF-11D6-8FF8-00022D09712B", "FreeBSD UFS"},
    {"516E7CB8-6ECF-11D6-8FF8-00022D09712B", "FreeBSD Vinum"},
    {"516E7CBA-6ECF-11D6-8FF8-00022D09712B", "FreeBSD ZFS"},
    {"48465300-0000-11AA-AA11-00306543ECAC", "Apple HFS+"},
    {"7C3457EF-0000-11AA-AA11-00306543ECAC", "Apple APFS"},
    {"55465300-0000-11AA-AA11-00306543ECAC", "Apple UFS"},
    {"52414944-0000-11AA-AA11-00306543ECAC", "Apple RAID"},
    {"52414944-5F4F-11AA-AA11-00306543ECAC", "Apple RAID offline"},
    {"426F6F74-0000-11AA-AA11-00306543ECAC", "Apple boot"},
    {"4C616265-6C00-11AA-AA11-00306543ECAC", "Apple label"},
    {"5265636F-7665-11AA-AA11-00306543ECAC", "Apple TV recovery"},
    {"53746F72-6167-11AA-AA11-00306543ECAC", "Apple Core Storage"},
    {"6A82CB45-1DD2-11B2-99A6-080020736631", "Solaris boot"},
    {"6A85CF4D-1DD2-11B2-99A6-080020736631", "Solaris root"},
    {"6A87C46F-1DD2-11B2-99A6-080020736631", "Solaris swap"},
    {"6A8B642B-1DD2-11B2-99A6-080020736631", "Solaris backup"},
    {"6A898CC3-1DD2-11B2-99A6-080020736631", "Solaris /usr"},
    {"6A8EF2E9-1DD2-11B2-99A6-080020736631", "Solaris /var"},
    {"6A90BA39-1DD2-11B2-99A6-080020736631", "Solaris /home"},
    {"6A9283A5-1DD2-11B2-99A6-080020736631", "Solaris alternate sector"},
    {"6A945A3B-1DD2-11B2-99A6-080020736631", "Solaris reserved"},
    {"6A9630D1-1DD2-11B2-99A6-080020736631", "Solaris reserved"},
    {"6A980767-1DD2-11B2-99A6-080020736631", "Solaris reserved"},
    {"6A96237F-1DD2-11B2-99A6-080020736631", "Solaris reserved"},
    {"6A8D2AC7-1DD2-11B2-99A6-080020736631", "Solaris reserved"},
};

}  // namespace

std::span<const KnownGptType> KnownGptTypes() {
    return kTypes;
}

std::string FormatGptGuid(std::span<const uint8_t, gpt::guid::kSize> bytes) {
    const LeReader r(bytes);
    const std::span<const uint8_t> d4 = r.Sub(gpt::guid::kData4, 8);
    std::array<char, 40> text{};
    std::snprintf(text.data(), text.size(), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  r.U32(gpt::guid::kData1), unsigned{r.U16(gpt::guid::kData2)},
                  unsigned{r.U16(gpt::guid::kData3)}, d4[0], d4[1], d4[2], d4[3], d4[4], d4[5], d4[6], d4[7]);
    return text.data();
}

const KnownGptType* FindKnownGptType(std::string_view guid) {
    for (const KnownGptType& type : kTypes)
        if (guid == type.guid) return &type;
    return nullptr;
}

std::span<const GptTypeName> GptTypeNames() {
    return kNames;
}

const char* FindGptTypeName(std::string_view guid) {
    for (const GptTypeName& type : kNames)
        if (guid == type.guid) return type.name;
    return nullptr;
}

}  // namespace keldrin
