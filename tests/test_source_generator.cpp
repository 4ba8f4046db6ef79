// SPDX-License-Identifier: MIT
// The one call every front end makes: what it writes, in which order it
// asks, and what it leaves alone.
#include "CorvaneError.h"
#include "EncryptCommand.h"
#include "GeneratedSource.h"
#include "SourceGenerator.h"
#include "TestFailure.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

// The declaration the window and -o put into a template, CR LF between
// its lines; the declaration itself is checked against OpenSSL elsewhere.
std::string DeclarationOf(std::string_view message, std::string_view key)
{
    std::string text;
    TStringSink sink(text);
    TMemoryMessage reader(message);
    WriteCiphertextDeclaration(reader, key, "\r\n", sink);
    return text;
}

class SourceGeneratorTest : public test::TScratchFolderTest {
protected:
    void SetUp() override
    {
        TScratchFolderTest::SetUp();
        templatePath_ = (folder_ / "corvane.dat").string();
    }

    // Runs the call as the window does, with a save question that answers
    // the given path and counts how often it was asked.
    TGenerationResult Generate(const std::optional<std::string>& answer, std::string message = "Hola",
                               std::string key = "clave")
    {
        TGenerationRequest request;
        request.message = TUserText::Typed(std::move(message));
        request.key = [this, key] {
            ++keysAsked_;
            return TUserText::Typed(key);
        };
        request.output = TSourceFileOutput{templatePath_, [this, answer] {
                                               ++questionsAsked_;
                                               return answer;
                                           }};
        return GenerateSource(request);
    }
    TGenerationResult Generate(const fs::path& answer) { return Generate(std::optional(answer.string())); }
    std::string FailureOf(const std::function<void()>& action) { return test::FailureOf<TCorvaneError>(action); }

    std::string templatePath_;
    int keysAsked_ = 0;
    int questionsAsked_ = 0;
};

TEST_F(SourceGeneratorTest, FillsBothPlaceholdersAndWritesCrLfLines)
{
    test::WriteFile(templatePath_, "program $NombrePrograma$;\n{ $nombreprograma$ }\nconst\n  $MENSAJECIFRADO$ { after }\n\nend.");
    const TGenerationResult result = Generate(folder_ / "Demo.txt");
    EXPECT_EQ(result.status, TGenerationStatus::Written);
    EXPECT_EQ(result.outputPath, (folder_ / "Demo.pas").string());
    EXPECT_EQ(test::ReadFile(folder_ / "Demo.pas"),
              "program Demo;\r\n{ Demo }\r\nconst\r\n  " + DeclarationOf("Hola", "clave") + " { after }\r\n\r\nend.\r\n");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Demo.pas", "corvane.dat"}));
}

TEST_F(SourceGeneratorTest, TrimsBothTextsAndTellsWhatThereWasToTrim)
{
    test::WriteFile(templatePath_, "$MENSAJECIFRADO$");
    EXPECT_EQ(Generate((folder_ / "A").string(), " \t\x01Hola\r\n", "\x1f clave \n").status, TGenerationStatus::Written);
    EXPECT_EQ(test::ReadFile(folder_ / "A.pas"), DeclarationOf("Hola", "clave") + "\r\n");

    // Nothing left of the message: the key is not even asked for.
    keysAsked_ = questionsAsked_ = 0;
    EXPECT_EQ(Generate((folder_ / "B").string(), " \r\n\t", "clave").status, TGenerationStatus::MessageEmpty);
    EXPECT_EQ(keysAsked_, 0);
    EXPECT_EQ(Generate((folder_ / "B").string(), "Hola", " \x01").status, TGenerationStatus::KeyEmpty);
    EXPECT_EQ(Generate((folder_ / "B").string(), "Hola", " cla\nve ").status, TGenerationStatus::KeyHasLineBreak);
    EXPECT_EQ(Generate((folder_ / "B").string(), "Hola", "cla\rve").status, TGenerationStatus::KeyHasLineBreak);
    EXPECT_EQ(questionsAsked_, 0);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"A.pas", "corvane.dat"}));
}

TEST_F(SourceGeneratorTest, DeclarationOutputGoesToTheSinkWithItsLineBreak)
{
    std::string text;
    TStringSink sink(text);
    TGenerationRequest request;
    request.message = TUserText::Typed(std::string(40, 'm'));
    request.key = [] { return TUserText::Typed("clave"); };
    request.output = TDeclarationOutput{&sink, "\n"};
    EXPECT_EQ(GenerateSource(request).status, TGenerationStatus::Written);
    std::string expected = DeclarationOf(std::string(40, 'm'), "clave");
    for (std::size_t at = expected.find("\r\n"); at != std::string::npos; at = expected.find("\r\n", at)) {
        expected.erase(at, 1);
    }
    EXPECT_EQ(text, expected);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{});
}

TEST_F(SourceGeneratorTest, TemplateWithoutPlaceholdersOnlyGetsCrLf)
{
    test::WriteFile(templatePath_, "\xEF\xBB\xBFunit A;\rinterface\n\rend.\0ignored"s);
    const TGenerationResult result = Generate(folder_ / "A");
    EXPECT_EQ(test::ReadFile(folder_ / "A.pas"), "\xEF\xBB\xBFunit A;\r\ninterface\r\n\r\nend.\r\n");
    EXPECT_FALSE(result.templateHasDeclaration);
    EXPECT_FALSE(result.templateHasName);
}

TEST_F(SourceGeneratorTest, EmptyTemplateStillAsksAndWritesAnEmptyFile)
{
    test::WriteFile(templatePath_, "");
    EXPECT_TRUE(Generate(folder_ / "Empty").templateEmpty);
    EXPECT_EQ(questionsAsked_, 1);
    ASSERT_TRUE(fs::exists(folder_ / "Empty.pas"));
    EXPECT_EQ(fs::file_size(folder_ / "Empty.pas"), 0U);
}

TEST_F(SourceGeneratorTest, MissingTemplateFailsBeforeTheQuestion)
{
    EXPECT_EQ(FailureOf([&] { Generate(folder_ / "Demo"); }),
              "Cannot open file \"" + templatePath_ + "\". " + test::FileNotFoundText());
    EXPECT_EQ(questionsAsked_, 0);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{});
}

TEST_F(SourceGeneratorTest, CancelWritesNothing)
{
    test::WriteFile(templatePath_, "program $NOMBREPROGRAMA$;");
    // An output made from the empty answer would be the relative ".pas":
    // with the scratch folder as the working folder, the listing shows it.
    const test::TWorkingFolder here(folder_);
    EXPECT_EQ(Generate(std::optional<std::string>()).status, TGenerationStatus::Cancelled);
    EXPECT_EQ(Generate(std::optional<std::string>("")).status, TGenerationStatus::Cancelled);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"corvane.dat"});
}

// Build tools go by modification times: an output that already holds what
// would be written keeps its file, inode, time and permissions; any other
// is replaced.
TEST_F(SourceGeneratorTest, OutputHoldingTheSameBytesIsLeftUntouched)
{
    test::WriteFile(templatePath_, "program $NOMBREPROGRAMA$;\n$MENSAJECIFRADO$\nend.");
    const fs::path output = folder_ / "Demo.pas";
    ASSERT_EQ(Generate(folder_ / "Demo").status, TGenerationStatus::Written);
    const std::string written = test::ReadFile(output);
    const auto past = fs::last_write_time(output) - std::chrono::hours(1);

    const struct {
        const char* name;
        std::string existing;
        TGenerationStatus status;
    } cases[] = {
        {"same bytes", written, TGenerationStatus::Unchanged},
        {"one byte more", written + "x", TGenerationStatus::Written},
        {"one byte less", written.substr(0, written.size() - 1), TGenerationStatus::Written},
        {"last byte differs", written.substr(0, written.size() - 1) + "X", TGenerationStatus::Written},
        {"empty", "", TGenerationStatus::Written},
    };
    for (const auto& c : cases) {
        test::WriteFile(output, c.existing);
        fs::last_write_time(output, past);
#ifndef _WIN32
        struct stat before {};
        ASSERT_EQ(::stat(output.c_str(), &before), 0);
#endif
        EXPECT_EQ(Generate(folder_ / "Demo").status, c.status) << c.name;
        EXPECT_EQ(test::ReadFile(output), written) << c.name;
        EXPECT_EQ(fs::last_write_time(output) == past, c.status == TGenerationStatus::Unchanged) << c.name;
#ifndef _WIN32
        struct stat after {};
        ASSERT_EQ(::stat(output.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, c.status == TGenerationStatus::Unchanged) << c.name;
#endif
        EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Demo.pas", "corvane.dat"})) << c.name;
    }
    // Another key gives other bytes.
    EXPECT_EQ(Generate((folder_ / "Demo").string(), "Hola", "otra clave").status, TGenerationStatus::Written);
    EXPECT_NE(test::ReadFile(output), written);
}

#ifndef _WIN32
TEST_F(SourceGeneratorTest, ReplacesAnExistingOutputKeepingItsModeAndLinks)
{
    test::WriteFile(templatePath_, "new $NOMBREPROGRAMA$");
    fs::create_directory(folder_ / "real");
    test::WriteFile(folder_ / "real" / "Demo.pas", "old content that is longer than the new one");
    ::chmod((folder_ / "real" / "Demo.pas").c_str(), 0640);
    fs::create_symlink(folder_ / "real" / "Demo.pas", folder_ / "Demo.pas");

    Generate(folder_ / "Demo.txt");

    EXPECT_TRUE(fs::is_symlink(folder_ / "Demo.pas"));
    EXPECT_EQ(test::ReadFile(folder_ / "real" / "Demo.pas"), "new Demo\r\n");
    struct stat info {};
    ASSERT_EQ(::stat((folder_ / "real" / "Demo.pas").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640U);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Demo.pas", "corvane.dat", "real"}));
}
#else
// Windows keeps a file's attributes where POSIX keeps its mode; a read-only
// file is refused as Windows itself refuses it, even to an administrator.
TEST_F(SourceGeneratorTest, ReplacesAnExistingOutputKeepingItsAttributes)
{
    test::WriteFile(templatePath_, "new $NOMBREPROGRAMA$");
    test::WriteFile(folder_ / "Demo.pas", "old content that is longer than the new one");
    ASSERT_TRUE(::SetFileAttributesW((folder_ / "Demo.pas").c_str(), FILE_ATTRIBUTE_HIDDEN));

    Generate(folder_ / "Demo.txt");

    EXPECT_EQ(test::ReadFile(folder_ / "Demo.pas"), "new Demo\r\n");
    EXPECT_EQ(::GetFileAttributesW((folder_ / "Demo.pas").c_str()) & FILE_ATTRIBUTE_HIDDEN, DWORD{FILE_ATTRIBUTE_HIDDEN});
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Demo.pas", "corvane.dat"}));
}

TEST_F(SourceGeneratorTest, ReadOnlyOutputIsRefusedAndKept)
{
    test::WriteFile(templatePath_, "new $NOMBREPROGRAMA$");
    test::WriteFile(folder_ / "Demo.pas", "kept");
    ASSERT_TRUE(::SetFileAttributesW((folder_ / "Demo.pas").c_str(), FILE_ATTRIBUTE_READONLY));

    EXPECT_EQ(FailureOf([&] { Generate(folder_ / "Demo.txt"); }),
              "Cannot create file \"" + (folder_ / "Demo.pas").string() + "\". " + test::AccessDeniedText());
    EXPECT_EQ(test::ReadFile(folder_ / "Demo.pas"), "kept");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Demo.pas", "corvane.dat"}));
    ::SetFileAttributesW((folder_ / "Demo.pas").c_str(), FILE_ATTRIBUTE_NORMAL);
}
#endif

TEST_F(SourceGeneratorTest, UncreatableOutputNamesTheOutputPath)
{
    test::WriteFile(templatePath_, "x");
    const fs::path missingFolder = folder_ / "missing" / "Demo.txt";
    EXPECT_EQ(FailureOf([&] { Generate(missingFolder); }),
              "Cannot create file \"" + (folder_ / "missing" / "Demo.pas").string() + "\". " + test::FolderNotFoundText());

    fs::create_directory(folder_ / "Dir.pas");
    EXPECT_EQ(FailureOf([&] { Generate(folder_ / "Dir.txt"); }),
              "Cannot create file \"" + (folder_ / "Dir.pas").string() + "\". " + test::IsAFolderText());
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Dir.pas", "corvane.dat"}));
}

TEST_F(SourceGeneratorTest, FailedWriteKeepsTheOldOutputAndLeavesNoTemporaryFile)
{
    const test::TFullDisk disk(folder_);
    if (!disk.Available()) {
        GTEST_SKIP() << disk.SkipReason();
    }
    test::WriteFile(templatePath_, std::string(test::MoreThanAFullDiskTakes, 'x') + "$MENSAJECIFRADO$");
    test::WriteFile(disk.Folder() / "Demo.pas", "the user's previous file");

    std::string failure;
    {
        [[maybe_unused]] const auto full = disk.Fill();
        failure = FailureOf([&] { Generate(disk.Folder() / "Demo.txt"); });
    }

    EXPECT_EQ(failure, "Stream write error");
    EXPECT_EQ(test::ReadFile(disk.Folder() / "Demo.pas"), "the user's previous file");
    EXPECT_EQ(test::FolderEntries(disk.Folder()), std::vector<std::string>{"Demo.pas"});
}

TEST(TemplatePathForTest, ChangesTheProgramsExtensionToDat)
{
    EXPECT_EQ(TemplatePathFor("/opt/corvane/corvane"), "/opt/corvane/corvane.dat");
    EXPECT_EQ(TemplatePathFor("/opt/v2.1/Tool.bin"), "/opt/v2.1/Tool.dat");
#ifdef _WIN32
    EXPECT_EQ(TemplatePathFor("C:\\Program Files\\Corvane 1.0\\corvane.exe"), "C:\\Program Files\\Corvane 1.0\\corvane.dat");
    EXPECT_EQ(TemplatePathFor("Z:\\opt\\v2.1\\corvane-cli"), "Z:\\opt\\v2.1\\corvane-cli.dat");
#endif
}

} // namespace
} // namespace corvane
