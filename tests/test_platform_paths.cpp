// SPDX-License-Identifier: MIT
// The path parts of this system: Linux's rows here, Windows' rows in the
// Windows build under Wine.
#include "Paths.h"

#include "TestHex.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::platform {
namespace {

// Bit flags, so one row can hold on both systems: Both is 1 | 2 = 3. A row applies when its mask
// ANDed with this build's bit is nonzero: 3 & 2 = 2 runs under Windows, 1 & 2 = 0 does not. A
// further system would need a bit of its own, 4.
enum TSystem : unsigned { Linux = 1, Windows = 2, Both = 3 };

#ifdef _WIN32
constexpr TSystem ThisSystem = Windows;
#else
// Every build without _WIN32 takes the Linux rows.
constexpr TSystem ThisSystem = Linux;
#endif

// One input path and the three results expected from it, written out in full rather than computed,
// so a row shares no logic with the functions it checks.
struct TPathCase {
    const char* name;
    unsigned systems; // where the row holds
    std::string chosen;
    std::string baseName; // ChangeFileExt(ExtractFileName(chosen), "")
    std::string output;   // ChangeFileExt(chosen, ".pas")
    std::string folder;   // ExtractFilePath(chosen)
};

// Only the last dot after the last separator starts an extension: "my.demo.v2.txt" loses just
// ".txt", while "/tmp/v1.0/Demo" has its dot in the folder and gains ".pas". A leading dot counts
// too, so ".hidden" has an empty base name. The folder keeps its closing separator, and is empty
// for a bare name.
const TPathCase PathCases[] = {
    {"extension", Both, "/home/ana/Demo.txt", "Demo", "/home/ana/Demo.pas", "/home/ana/"},
    {"no_extension", Both, "/home/ana/Demo", "Demo", "/home/ana/Demo.pas", "/home/ana/"},
    {"several_dots", Both, "/tmp/my.demo.v2.txt", "my.demo.v2", "/tmp/my.demo.v2.pas", "/tmp/"},
    {"already_pas", Both, "/tmp/Demo.pas", "Demo", "/tmp/Demo.pas", "/tmp/"},
    {"dot_in_folder_only", Both, "/tmp/v1.0/Demo", "Demo", "/tmp/v1.0/Demo.pas", "/tmp/v1.0/"},
    {"leading_dot_only", Both, "/tmp/.hidden", "", "/tmp/.pas", "/tmp/"},
    {"bare_name", Both, "Demo.txt", "Demo", "Demo.pas", ""},
    {"utf8_name", Both,
     "/tmp/\xC3\x91"
     "and\xC3\xBA.txt",
     "\xC3\x91"
     "and\xC3\xBA",
     "/tmp/\xC3\x91"
     "and\xC3\xBA.pas",
     "/tmp/"},
    // 表 in UTF-8 (E8 A1 A8): no byte of it is a separator or ".".
    {"utf8_without_ascii_bytes", Both, "/tmp/\xE8\xA1\xA8.v2", "\xE8\xA1\xA8", "/tmp/\xE8\xA1\xA8.pas", "/tmp/"},
    {"colon_is_ordinary", Linux, "/tmp/a:b.txt", "a:b", "/tmp/a:b.pas", "/tmp/"},
    {"backslash_is_ordinary", Linux, "/tmp/a\\b.c", "a\\b", "/tmp/a\\b.pas", "/tmp/"},
    {"colon_separates", Windows, "C:a:b.txt", "b", "C:a:b.pas", "C:a:"},
    {"backslash_separates", Windows, "C:\\v1.0\\a\\b.c", "b", "C:\\v1.0\\a\\b.pas", "C:\\v1.0\\a\\"},
    {"drive_relative", Windows, "C:Demo.txt", "Demo", "C:Demo.pas", "C:"},
    {"slash_after_dotted_folder", Windows, "sub.dir/Name", "Name", "sub.dir/Name.pas", "sub.dir/"},
    {"mixed_separators", Windows, "C:\\work/sub.dir\\Name.txt", "Name", "C:\\work/sub.dir\\Name.pas",
     "C:\\work/sub.dir\\"},
};

TEST(PathsTest, BaseNameOutputPathAndFolder)
{
    for (const TPathCase& c : PathCases) {
        if ((c.systems & ThisSystem) == 0) {
            continue;
        }
        // Compared as hex, so a mismatch in the UTF-8 rows shows the exact bytes. The folder is
        // cut off before the extension.
        EXPECT_EQ(test::ToHex(ChangeFileExt(ExtractFileName(c.chosen), "")), test::ToHex(c.baseName))
            << c.name << ": base name of " << c.chosen;
        EXPECT_EQ(test::ToHex(ChangeFileExt(c.chosen, ".pas")), test::ToHex(c.output))
            << c.name << ": output path for " << c.chosen;
        EXPECT_EQ(test::ToHex(std::string(ExtractFilePath(c.chosen))), test::ToHex(c.folder))
            << c.name << ": folder of " << c.chosen;
    }
}

// Unlike the base name above, which drops only the last extension, the title stops at the first
// dot of the file name: "My.Tool.bin" gives "My", not "My.Tool". Folders go first, or
// "/home/a.b/CORVANE" would be cut at "a". A path that is empty or ends in a separator gives an
// empty title.
TEST(PathsTest, TitleBaseNameIsTheFileNameUpToItsFirstDot)
{
    const struct {
        unsigned systems;
        std::string path;
        std::string title;
    } cases[] = {
        {Both, "/opt/tools/My.Tool.bin", "My"},
        {Both, "/home/a.b/CORVANE", "CORVANE"},
        {Both, "Tool.x86_64", "Tool"},
        {Both, "/opt/.hidden", ""},
        {Both, "/opt/", ""},
        {Both, "", ""},
        {Linux, "/opt/A\\B.exe", "A\\B"},
        {Windows, "C:\\Program Files\\Corvane\\MyTool.exe", "MyTool"},
        // The file functions take "/" too, so the name after it is the
        // program's, as the generator's own path rules have it.
        {Windows, "C:\\x\\A/B.exe", "B"},
    };
    for (const auto& c : cases) {
        if ((c.systems & ThisSystem) != 0) {
            EXPECT_EQ(TitleBaseName(c.path), c.title) << c.path;
        }
    }
}

} // namespace
} // namespace corvane::platform
