#include <gtest/gtest.h>

#include <functional>

#include "engine/ntfs/LogPages.h"
#include "engine/ntfs/NtfsLayout.h"
#include "tests/ntfs/NtfsBuilders.h"

namespace keldrin::ntfs {
namespace {

using test::Bytes;

Bytes RestartPage() {
    Bytes p(kLogPageSize);
    test::Put32(p, multi_sector::kSignature, restart_page::kRstrSignature);
    test::Put16(p, multi_sector::kArrayOffset, restart_page::kArrayOffset);
    test::Put16(p, multi_sector::kArrayCount, 9);
    const char16_t* name = u"NTFS";
    for (int i = 0; i < 4; ++i) test::Put16(p, restart_page::kFirstClientName + 2 * i, name[i]);
    test::ProtectStrides(p, restart_page::kArrayOffset, 8, 0x0003);
    return p;
}

Bytes LogRecordPage() {
    Bytes p(kLogPageSize);
    test::Put32(p, multi_sector::kSignature, record_page::kRcrdSignature);
    test::Put16(p, multi_sector::kArrayOffset, record_page::kArrayOffset);
    test::Put16(p, multi_sector::kArrayCount, 9);
    test::ProtectStrides(p, record_page::kArrayOffset, 8, 0x0011);
    return p;
}

TEST(LogPages, RestartPage) {
    EXPECT_TRUE(IsValidRestartPage(RestartPage()));
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"2048 bytes", [](Bytes& p) { p.resize(2048); }},
        {"magic", [](Bytes& p) { p[3] = 'T'; }},
        {"client name", [](Bytes& p) { p[restart_page::kFirstClientName + 6] = 'X'; }},
        {"last sector end", [](Bytes& p) { p[4095] ^= 1; }},
        {"too short for the magic", [](Bytes& p) { p.resize(100); }},
    };
    for (const Case& c : cases) {
        Bytes p = RestartPage();
        c.spoil(p);
        EXPECT_FALSE(IsValidRestartPage(p)) << c.what;
    }
}

TEST(LogPages, LogRecordPage) {
    EXPECT_TRUE(IsLogRecordPage(LogRecordPage()));
    EXPECT_FALSE(IsLogRecordPage(RestartPage()));
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"count 8", [](Bytes& p) { test::Put16(p, multi_sector::kArrayCount, 8); }},
        {"offset 48", [](Bytes& p) { test::Put16(p, multi_sector::kArrayOffset, 48); }},
        {"a sector end", [](Bytes& p) { p[1534] ^= 1; }},
        {"one sector short", [](Bytes& p) { p.resize(3584); }},
    };
    for (const Case& c : cases) {
        Bytes p = LogRecordPage();
        c.spoil(p);
        EXPECT_FALSE(IsLogRecordPage(p)) << c.what;
    }
}

}  // namespace
}  // namespace keldrin::ntfs
