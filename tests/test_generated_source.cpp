// SPDX-License-Identifier: MIT
#include "CorvaneError.h"
#include "GeneratedSource.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace corvane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Each test writes its template at templatePath_, runs WriteGeneratedSource on it, directly or
// through Generate, and then compares the output bytes and the folder listing with what is
// expected. The listing matters as much as the content, since a stray or missing file shows only
// there.
class WriteGeneratedSourceTest : public test::TScratchFolderTest {
protected:
    void SetUp() override
    {
        TScratchFolderTest::SetUp();
        // Sets the path only. The file appears when a test writes it, which the missing-template
        // test relies on.
        templatePath_ = (folder_ / "corvane.dat").string();
    }

    // Runs the command with a save question that answers the given path.
    void Generate(const std::string& declaration, const fs::path& answer)
    {
        // This callback always holds a value, so tests that cancel must call WriteGeneratedSource
        // themselves.
        WriteGeneratedSource(declaration, templatePath_, [answer] { return std::optional(answer.string()); });
    }
    // Turns a TCorvaneError into its text so that a test can compare whole messages. An exception
    // of another type passes through and fails the test.
    std::string FailureOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const TCorvaneError& error) {
            return error.what();
        }
        // Returned when nothing was thrown, so a comparison with an expected message fails
        // readably.
        return "(no failure)";
    }

    std::string templatePath_;
};

TEST_F(WriteGeneratedSourceTest, FillsBothPlaceholdersAndWritesCrLfLines)
{
    // Placeholders match in any letter case. The last line has no line break here, yet the
    // expected output ends in one.
    test::WriteFile(templatePath_, "program $NombrePrograma$;\n{ $nombreprograma$ }\nconst\n  x = 1; $MENSAJECIFRADO$ { after }\n\nend.");
    // The answer's .txt becomes .pas, and its bare name, Demo, fills the program name. Each lone
    // \r in the declaration must come out as \r\n too.
    Generate("T: (\r((1,2)),\r((3,4)));", folder_ / "Demo.txt");
    EXPECT_EQ(test::ReadFile(folder_ / "Demo.pas"), "program Demo;\r\n{ Demo }\r\nconst\r\n"
                                              "  x = 1; T: (\r\n((1,2)),\r\n((3,4))); { after }\r\n\r\nend.\r\n");
    // Entries are expected in byte order, so "D" (0x44) comes before "c" (0x63).
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Demo.pas", "corvane.dat"}));
}

TEST_F(WriteGeneratedSourceTest, TemplateWithoutPlaceholdersOnlyGetsCrLf)
{
    // The s suffix keeps the text after \0 in the string; a plain literal would end there. The
    // output must stop at that zero byte and keep the three leading BOM bytes. In "\n\r" each
    // character ends a line of its own, hence the blank line in the result.
    test::WriteFile(templatePath_, "\xEF\xBB\xBFunit A;\rinterface\n\rend.\0ignored"s);
    Generate("T", folder_ / "A");
    EXPECT_EQ(test::ReadFile(folder_ / "A.pas"), "\xEF\xBB\xBFunit A;\r\ninterface\r\n\r\nend.\r\n");
}

TEST_F(WriteGeneratedSourceTest, EmptyTemplateStillAsksAndWritesAnEmptyFile)
{
    test::WriteFile(templatePath_, "");
    bool asked = false;
    // Called directly rather than through Generate, so that the callback can record that it ran.
    WriteGeneratedSource("T", templatePath_, [&] {
        asked = true;
        return std::optional((folder_ / "Empty").string());
    });
    EXPECT_TRUE(asked);
    // ASSERT stops the test here, because file_size throws when the file is missing.
    ASSERT_TRUE(fs::exists(folder_ / "Empty.pas"));
    // An empty template gains no closing line break, unlike one whose last line has text.
    EXPECT_EQ(fs::file_size(folder_ / "Empty.pas"), 0U);
}

TEST_F(WriteGeneratedSourceTest, MissingTemplateFailsBeforeTheQuestion)
{
    bool asked = false;
    const std::string failure = FailureOf([&] {
        WriteGeneratedSource("T", templatePath_, [&] {
            asked = true;
            return std::optional((folder_ / "Demo").string());
        });
    });
    EXPECT_EQ(failure, "Cannot open file \"" + templatePath_ + "\". " + test::FileNotFoundText());
    EXPECT_FALSE(asked);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{});
}

TEST_F(WriteGeneratedSourceTest, CancelWritesNothing)
{
    test::WriteFile(templatePath_, "program $NOMBREPROGRAMA$;");
    // An output made from the empty answer would be the relative ".pas":
    // with the scratch folder as the working folder, the listing shows it.
    const test::TWorkingFolder here(folder_);
    // Both forms of cancelling are covered: no value at all, and a value holding an empty string.
    WriteGeneratedSource("T", templatePath_, [] { return std::optional<std::string>(); });
    WriteGeneratedSource("T", templatePath_, [] { return std::optional<std::string>(""); });
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"corvane.dat"});
}

#ifndef _WIN32
TEST_F(WriteGeneratedSourceTest, ReplacesAnExistingOutputKeepingItsModeAndLinks)
{
    test::WriteFile(templatePath_, "new $NOMBREPROGRAMA$");
    fs::create_directory(folder_ / "real");
    // The new text is only 10 bytes, "new Demo" plus \r\n, so any old bytes left behind it would
    // show.
    test::WriteFile(folder_ / "real" / "Demo.pas", "old content that is longer than the new one");
    ::chmod((folder_ / "real" / "Demo.pas").c_str(), 0640);
    // The output path is a link to the real file. Renaming a new file over the link would replace
    // the link itself and leave the old content in place.
    fs::create_symlink(folder_ / "real" / "Demo.pas", folder_ / "Demo.pas");

    Generate("T", folder_ / "Demo.txt");

    EXPECT_TRUE(fs::is_symlink(folder_ / "Demo.pas"));
    EXPECT_EQ(test::ReadFile(folder_ / "real" / "Demo.pas"), "new Demo\r\n");
    struct stat info {};
    ASSERT_EQ(::stat((folder_ / "real" / "Demo.pas").c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 07777, 0640U);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Demo.pas", "corvane.dat", "real"}));
}
#else
// Windows keeps a file's attributes where POSIX keeps its mode; a read-only
// file is refused as Windows itself refuses it, even to an administrator.
TEST_F(WriteGeneratedSourceTest, ReplacesAnExistingOutputKeepingItsAttributes)
{
    test::WriteFile(templatePath_, "new $NOMBREPROGRAMA$");
    test::WriteFile(folder_ / "Demo.pas", "old content that is longer than the new one");
    ASSERT_TRUE(::SetFileAttributesW((folder_ / "Demo.pas").c_str(), FILE_ATTRIBUTE_HIDDEN));

    Generate("T", folder_ / "Demo.txt");

    EXPECT_EQ(test::ReadFile(folder_ / "Demo.pas"), "new Demo\r\n");
    // Only the hidden bit is compared, since the system may set others, such as the archive bit.
    EXPECT_EQ(::GetFileAttributesW((folder_ / "Demo.pas").c_str()) & FILE_ATTRIBUTE_HIDDEN, DWORD{FILE_ATTRIBUTE_HIDDEN});
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Demo.pas", "corvane.dat"}));
}

TEST_F(WriteGeneratedSourceTest, ReadOnlyOutputIsRefusedAndKept)
{
    test::WriteFile(templatePath_, "new $NOMBREPROGRAMA$");
    test::WriteFile(folder_ / "Demo.pas", "kept");
    ASSERT_TRUE(::SetFileAttributesW((folder_ / "Demo.pas").c_str(), FILE_ATTRIBUTE_READONLY));

    // The message names the derived .pas path, not the .txt answer.
    EXPECT_EQ(FailureOf([&] { Generate("T", folder_ / "Demo.txt"); }),
              "Cannot create file \"" + (folder_ / "Demo.pas").string() + "\". " + test::AccessDeniedText());
    EXPECT_EQ(test::ReadFile(folder_ / "Demo.pas"), "kept");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Demo.pas", "corvane.dat"}));
    ::SetFileAttributesW((folder_ / "Demo.pas").c_str(), FILE_ATTRIBUTE_NORMAL);
}
#endif

TEST_F(WriteGeneratedSourceTest, UncreatableOutputNamesTheOutputPath)
{
    test::WriteFile(templatePath_, "x");
    const fs::path missingFolder = folder_ / "missing" / "Demo.txt";
    EXPECT_EQ(FailureOf([&] { Generate("T", missingFolder); }),
              "Cannot create file \"" + (folder_ / "missing" / "Demo.pas").string() + "\". " + test::FolderNotFoundText());

    // A folder now occupies the very name that the answer Dir.txt leads to.
    fs::create_directory(folder_ / "Dir.pas");
    EXPECT_EQ(FailureOf([&] { Generate("T", folder_ / "Dir.txt"); }),
              "Cannot create file \"" + (folder_ / "Dir.pas").string() + "\". " + test::IsAFolderText());
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Dir.pas", "corvane.dat"}));
}

TEST_F(WriteGeneratedSourceTest, FailedWriteKeepsTheOldOutputAndLeavesNoTemporaryFile)
{
    const test::TFullDisk disk(folder_);
    if (!disk.Available()) {
        GTEST_SKIP() << disk.SkipReason();
    }
    // The template alone exceeds what the full disk takes, so the failure comes while writing, not
    // while opening.
    test::WriteFile(templatePath_, std::string(test::MoreThanAFullDiskTakes, 'x') + "$MENSAJECIFRADO$");
    test::WriteFile(disk.Folder() / "Demo.pas", "the user's previous file");

    std::string failure;
    {
        // Held by name so that it lives until the inner block ends, before the checks below read
        // the disk.
        [[maybe_unused]] const auto full = disk.Fill();
        failure = FailureOf([&] { Generate("T", disk.Folder() / "Demo.txt"); });
    }

    EXPECT_EQ(failure, "Stream write error");
    EXPECT_EQ(test::ReadFile(disk.Folder() / "Demo.pas"), "the user's previous file");
    // The listing would show a partly written temporary file left beside the output.
    EXPECT_EQ(test::FolderEntries(disk.Folder()), std::vector<std::string>{"Demo.pas"});
}

TEST(TemplatePathForTest, ChangesTheProgramsExtensionToDat)
{
    // Without an extension, .dat is appended.
    EXPECT_EQ(TemplatePathFor("/opt/corvane/corvane"), "/opt/corvane/corvane.dat");
    // Only the file name's extension changes; the dot in the folder v2.1 stays.
    EXPECT_EQ(TemplatePathFor("/opt/v2.1/Tool.bin"), "/opt/v2.1/Tool.dat");
#ifdef _WIN32
    EXPECT_EQ(TemplatePathFor("C:\\Program Files\\Corvane 1.0\\corvane.exe"), "C:\\Program Files\\Corvane 1.0\\corvane.dat");
    // Taking the last dot of the whole path would wrongly give Z:\opt\v2.dat here.
    EXPECT_EQ(TemplatePathFor("Z:\\opt\\v2.1\\corvane-cli"), "Z:\\opt\\v2.1\\corvane-cli.dat");
#endif
}

} // namespace
} // namespace corvane
