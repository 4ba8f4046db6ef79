// SPDX-License-Identifier: MIT
// The one call every front end makes: what it writes, in which order it
// asks, and what it leaves alone.
#include "CorvaneError.h"
#include "ClassicFormat.h"
#include "SealedFormat.h"
#include "Template.h"
#include "TestEngines.h"
#include "ReferenceDeclaration.h"
#include "ReferenceFilling.h"
#include "SourceGenerator.h"
#include "TestFailure.h"
#include "TestFiles.h"
#include "TestHex.h"
#include "OutputFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>
#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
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

// The sealed format at a cost the tests can pay.
std::shared_ptr<const TFormatOptions> FastSealing()
{
    auto options = std::make_shared<TSealedOptions>();
    // The count goes into SealHeader, so the expected text in
    // SealedDeclarationOfTheDocumentedExample depends on it: 1000 appears there as 0,0,3,232,
    // which is 3 * 256 + 232. A change here has to be made there too.
    options->iterations = 1000;
    return options;
}

// The declaration the window and -o put into a template, CR LF between
// its lines, as the OpenSSL reference builds it.
std::string DeclarationOf(std::string_view message, std::string_view key)
{
    // The reference is given the texts as they should be encrypted. A test that generates from
    // untrimmed input therefore passes the trimmed words here.
    return test::ReferenceDeclaration(std::string(message), std::string(key), "\r\n");
}

// Each test runs in its own scratch folder with a template path inside it. The two counters record
// whether the key and the save question were reached, which is how the tests prove the order of
// the steps and that a refusal came early enough.
class SourceGeneratorTest : public test::TScratchFolderTest {
protected:
    // This sets the template's path but creates no file. Each test writes the template it needs,
    // and MissingTemplateFailsBeforeTheQuestion relies on there being none.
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
        request.payload = TUserText::Typed(platform::TSecretString(message));
        // The key is handed over as a function, not as a value, so that a test can tell a request
        // refused before the key was needed from one refused because of it.
        request.key = [this, key] {
            ++keysAsked_;
            return TUserText::Typed(platform::TSecretString(key));
        };
        // The answer is captured by value and may be absent or empty; CancelWritesNothing covers
        // both. Any extension it has is replaced by .pas in the output's name.
        request.output = TSourceFileOutput{templatePath_, [this, answer] {
                                               ++questionsAsked_;
                                               return answer;
                                           }};
        return GenerateSource(request, test::FastestEngines());
    }
    // A path as the only argument comes here. A lone std::string would convert equally well to a
    // path or to an optional and would not compile, so one-argument calls pass a path or spell out
    // the optional.
    TGenerationResult Generate(const fs::path& answer) { return Generate(std::optional(answer.string())); }
    // Expects a TCorvaneError and gives it as one line: the kind's number, the file in quotes, two
    // numbers and, where there is one, a text. A size refusal, for instance, carries the size and
    // then the limit.
    std::string FailureOf(const std::function<void()>& action) { return test::FailureOf<TCorvaneError>(action); }

    std::string templatePath_;
    // Both counters only grow within a test, so one that calls Generate more than once sets them
    // back to zero before it counts again.
    int keysAsked_ = 0;
    int questionsAsked_ = 0;
};

TEST_F(SourceGeneratorTest, FillsBothPlaceholdersAndWritesCrLfLines)
{
    // The placeholders are spelled in mixed, small and capital letters because they must match in
    // any case. The last line has no line break, and the output is expected to gain one.
    test::WriteFile(templatePath_,
                    "program $NombrePrograma$;\n{ $nombreprograma$ }\nconst\n  $MENSAJECIFRADO$ { after }\n\nend.");
    const TGenerationResult result = Generate(folder_ / "Demo.txt");
    EXPECT_EQ(result.status, TGenerationStatus::Written);
    // The answer was Demo.txt: its extension gives way to .pas, and the bare name Demo is also
    // what the name placeholder becomes.
    EXPECT_EQ(result.outputPath, (folder_ / "Demo.pas").string());
    EXPECT_EQ(test::ReadFile(folder_ / "Demo.pas"), "program Demo;\r\n{ Demo }\r\nconst\r\n  " +
                                                        DeclarationOf("Hola", "clave") + " { after }\r\n\r\nend.\r\n");
    // The full listing also proves that no temporary file stays behind. The expected order puts
    // capitals before small letters.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Demo.pas", "corvane.dat"}));
}

TEST_F(SourceGeneratorTest, TrimsBothTextsAndTellsWhatThereWasToTrim)
{
    test::WriteFile(templatePath_, "$MENSAJECIFRADO$");
    // Control bytes go along with the blanks at both ends. The blank after \x1f also ends the
    // escape: without it the c of clave would be read as another hexadecimal digit.
    EXPECT_EQ(Generate((folder_ / "A").string(), " \t\x01Hola\r\n", "\x1f clave \n").status,
              TGenerationStatus::Written);
    EXPECT_EQ(test::ReadFile(folder_ / "A.pas"), DeclarationOf("Hola", "clave") + "\r\n");

    // Nothing left of the message: the key is not even asked for.
    keysAsked_ = questionsAsked_ = 0;
    EXPECT_EQ(Generate((folder_ / "B").string(), " \r\n\t", "clave").status, TGenerationStatus::MessageEmpty);
    EXPECT_EQ(keysAsked_, 0);
    EXPECT_EQ(Generate((folder_ / "B").string(), "Hola", " \x01").status, TGenerationStatus::KeyEmpty);
    // A line break inside the key is refused, LF here and CR below, while the one at the end of
    // the key in the first call was simply trimmed off.
    EXPECT_EQ(Generate((folder_ / "B").string(), "Hola", " cla\nve ").status, TGenerationStatus::KeyHasLineBreak);
    EXPECT_EQ(Generate((folder_ / "B").string(), "Hola", "cla\rve").status, TGenerationStatus::KeyHasLineBreak);
    // None of the four refusals got as far as the save question: the message is checked first,
    // then the key, and the question follows both.
    EXPECT_EQ(questionsAsked_, 0);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"A.pas", "corvane.dat"}));
}

TEST_F(SourceGeneratorTest, DeclarationOutputGoesToTheSinkWithItsLineBreak)
{
    std::string text;
    TStringSink sink(text);
    TGenerationRequest request;
    // 40 bytes need three blocks of 16, so the declaration runs over several lines and the chosen
    // line break shows up in it.
    request.payload = TUserText::Typed(platform::TSecretString(40, 'm'));
    request.key = [] { return TUserText::Typed("clave"); };
    // With this output there is no template and no save question: the declaration goes straight to
    // the sink, and the folder stays empty.
    request.output = TDeclarationOutput{&sink, "\n"};
    EXPECT_EQ(GenerateSource(request, test::FastestEngines()).status, TGenerationStatus::Written);
    std::string expected = DeclarationOf(std::string(40, 'm'), "clave");
    // The reference is built with CR LF, so each CR before an LF is dropped. After the erase, `at`
    // points at the LF, and the search goes on from there without skipping a pair.
    for (std::size_t at = expected.find("\r\n"); at != std::string::npos; at = expected.find("\r\n", at)) {
        expected.erase(at, 1);
    }
    EXPECT_EQ(text, expected);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{});
}

// The writers size their buffers by the longest line break (CR LF): a longer
// one is refused before a byte reaches the sink, whatever the format.
TEST_F(SourceGeneratorTest, DeclarationOutputRefusesALineBreakOfOverTwoBytes)
{
    for (const bool sealed : {false, true}) {
        SCOPED_TRACE(sealed ? "sealed" : "classic");
        std::string text;
        TStringSink sink(text);
        TGenerationRequest request;
        request.payload = TUserText::Typed(platform::TSecretString(40, 'm'));
        request.key = [] { return TUserText::Typed("clave"); };
        // Three bytes, one over the limit. CR LF itself, at two, is accepted in the tests around
        // this one.
        request.output = TDeclarationOutput{&sink, "\r\n\n"};
        // Without a format the request uses the classic one, so the first round leaves both fields
        // alone.
        if (sealed) {
            request.format = &SealedFormat();
            request.options = FastSealing();
        }
        // The refusal is a std::invalid_argument, not a TCorvaneError, so FailureOf would not
        // serve here.
        EXPECT_THROW(GenerateSource(request, test::FastestEngines()), std::invalid_argument);
        EXPECT_EQ(text, "");
    }
}

// The worked example of docs/sealed-format.md, computed there by the
// independent reference (tests/sealed_reference.py): the same salt and
// initial vector give the same declaration, byte for byte.
TEST_F(SourceGeneratorTest, SealedDeclarationOfTheDocumentedExample)
{
    // One draw: the salt, then the IV.
    const std::vector<std::vector<std::uint8_t>> random = {
        {0x8e, 0x1f, 0x5c, 0x2a, 0x9b, 0x7d, 0x04, 0xe6, 0xf3, 0xa1, 0xc8, 0xd2, 0xb5, 0xe7, 0x0f, 0x49,
         0x3c, 0x9a, 0x6e, 0x1d, 0x7f, 0x2b, 0x8a, 0x05, 0xc4, 0xe9, 0xd1, 0xf6, 0xa2, 0xb7, 0x08, 0x3e},
    };
    std::string text;
    TStringSink sink(text);
    TGenerationRequest request;
    // Without the blank and the line feed at its ends the message is 29 bytes, which take two
    // blocks of 16. That is why T is declared as array[0..1] below.
    request.payload = TUserText::Typed(" Meet me at the old mill at 6.\n");
    request.key = [] { return TUserText::Typed("correct horse battery staple"); };
    request.output = TDeclarationOutput{&sink, "\r\n"};
    request.format = &SealedFormat();
    request.options = FastSealing();
    std::size_t drawn = 0;
    // Stands in for the system's random source. An ASSERT inside returns from this lambda alone:
    // the test is marked as failed, but GenerateSource carries on with bytes that were not filled
    // in.
    request.randomBytes = [&](std::span<std::uint8_t> out) {
        ASSERT_LT(drawn, random.size());
        // Salt and IV have to be asked for together, 16 + 16 = 32 bytes. Two draws of 16 would
        // fail here even if the bytes came in the same order.
        ASSERT_EQ(out.size(), random[drawn].size());
        std::copy(random[drawn].begin(), random[drawn].end(), out.begin());
        ++drawn;
    };
    EXPECT_EQ(GenerateSource(request, test::FastestEngines()).status, TGenerationStatus::Written);
    // The random bytes can be found again in decimal: the salt's 0x8e, 0x1f, 0x5c as 142, 31, 92
    // after the iteration count, and the IV's 0x3c, 0x9a as 60, 154 at the start of SealIV.
    const std::string expected =
        "SealHeader: array[0..24] of Byte = (67,86,83,49,84,0,0,3,232,142,31,92,42,155,125,4,230,243,161,200,210,181,"
        "231,15,73);\r\n"
        "SealIV: array[0..15] of Byte = (60,154,110,29,127,43,138,5,196,233,209,246,162,183,8,62);\r\n"
        "SealTag: array[0..31] of Byte = "
        "(7,204,55,99,77,150,217,132,34,197,112,19,230,217,51,62,25,227,240,103,218,118,"
        "148,67,186,54,42,144,7,45,129,219);\r\n"
        "T: array[0..1] of TAESState = (\r\n"
        "((141,225,119,29),(72,37,23,86),(205,155,166,97),(161,187,219,156)),\r\n"
        "((31,41,35,65),(195,233,254,41),(200,95,250,139),(151,122,118,50)));";
    EXPECT_EQ(text, expected) << "expected " << test::ToHex(expected) << "\n  actual " << test::ToHex(text);
}

// Templates of every length up to 48 bytes, with no placeholder, the name
// or the declaration, read from their file as every front end reads them:
// short ones are held inside the template object and move with it.
TEST_F(SourceGeneratorTest, ShortTemplatesOfEveryLengthAreFilledAsAWholeTextWould)
{
    // Mixes CR LF, LF, lone CR and an empty line. It has to stay at least 48 bytes long, or the
    // longest templates below would come out shorter than their length says.
    const std::string filler = "program\r\nP;\nbegin\rx:=1;\r\n\r\nend.\n{ comment }\nmore text to cut from\n";
    const std::string declaration = DeclarationOf("Hola", "clave");
    for (const std::string_view placeholder : {"", "$NOMBREPROGRAMA$", "$MENSAJECIFRADO$"}) {
        for (std::size_t length = placeholder.size(); length <= 48; ++length) {
            // The placeholder stands in the middle, with the odd byte after it. At length 32 a
            // 16-byte placeholder has 8 bytes on each side, so it falls between the CR and the LF
            // after "program", and each then counts as a line break of its own.
            const std::size_t before = (length - placeholder.size()) / 2;
            const std::string text = filler.substr(0, before) + std::string(placeholder) +
                                     filler.substr(before, length - placeholder.size() - before);
            test::WriteFile(templatePath_, text);
            ASSERT_EQ(Generate(folder_ / "Demo").status, TGenerationStatus::Written);
            const std::string expected = test::ReferenceFilledTemplate(text, declaration, "Demo");
            const std::string actual = test::ReadFile(folder_ / "Demo.pas");
            EXPECT_EQ(test::ToHex(actual), test::ToHex(expected)) << "template " << test::ToHex(text);
            // Without this the next round could find its own result already there and report
            // Unchanged. Templates of 8 and 9 bytes without a placeholder, "program" with CR and
            // with CR LF, give the same output.
            fs::remove(folder_ / "Demo.pas");
        }
    }
}

TEST_F(SourceGeneratorTest, TemplateWithTheSealedPlaceholderTwiceIsRefusedAtOnce)
{
    // The second placeholder is in small letters, so it counts as a repeat only if case is ignored
    // here too.
    test::WriteFile(templatePath_, "const\n$MENSAJESELLADO$\n$mensajesellado$\nbegin end.\n");
    EXPECT_EQ(FailureOf([&] { Generate(folder_ / "Demo"); }),
              "[kind 29] \"" + templatePath_ + "\" 0 0 $MENSAJESELLADO$ a sealed message");
    // The template is read and checked before the key is asked for, so a user with a bad template
    // is not made to type one.
    EXPECT_EQ(keysAsked_, 0);
    EXPECT_EQ(questionsAsked_, 0);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"corvane.dat"});
}

// A sealed file --open could not read back is refused before it is written.
TEST_F(SourceGeneratorTest, SealedFileLargerThanOpenReadsIsRefusedUnwritten)
{
    test::WriteFile(templatePath_, "const\n$MENSAJESELLADO$\nbegin end.\n");
    const auto generate = [&](std::uint64_t maxSize) {
        TGenerationRequest request;
        request.payload = TUserText::Typed(platform::TSecretString(100, 'm'));
        request.key = [] { return TUserText::Typed("clave"); };
        request.output = TSourceFileOutput{templatePath_, [&] { return std::optional((folder_ / "Demo").string()); }};
        request.format = &SealedFormat();
        request.options = FastSealing();
        // The limit is inclusive: a file of exactly this size is written, and one a single byte
        // larger is refused.
        request.maxHeldFileSize = maxSize;
        // The same salt and IV every time, so the same size.
        request.randomBytes = [](std::span<std::uint8_t> out) { std::fill(out.begin(), out.end(), std::uint8_t{7}); };
        return GenerateSource(request, test::FastestEngines());
    };
    // The first run, with no effective limit, measures the file. The next two use that size and
    // one byte less, so the test needs no fixed number that a change of layout would make stale.
    ASSERT_EQ(generate(UINT64_MAX).status, TGenerationStatus::Written);
    const std::uint64_t size = fs::file_size(folder_ / "Demo.pas");
    // An output with the same bytes would be reported as Unchanged, not Written, so each run
    // starts without one.
    fs::remove(folder_ / "Demo.pas");
    EXPECT_EQ(generate(size).status, TGenerationStatus::Written);
    fs::remove(folder_ / "Demo.pas");
    EXPECT_EQ(FailureOf([&] { generate(size - 1); }), "[kind 3] \"" + (folder_ / "Demo.pas").string() + "\" " +
                                                          std::to_string(size) + " " + std::to_string(size - 1));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"corvane.dat"});
}

TEST_F(SourceGeneratorTest, TemplateWithoutPlaceholdersOnlyGetsCrLf)
{
    // The s suffix keeps the text after the zero byte; a plain literal would end there and the
    // test would lose its point. The template's text ends at that zero, and the byte order mark
    // before it is copied as it is.
    test::WriteFile(templatePath_, "\xEF\xBB\xBFunit A;\rinterface\n\rend.\0ignored"s);
    const TGenerationResult result = Generate(folder_ / "A");
    // LF followed by CR is two line breaks, not one, hence the empty line after "interface".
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
    // The line break added to a last line without one is not added here: no text means no line to
    // end.
    EXPECT_EQ(fs::file_size(folder_ / "Empty.pas"), 0U);
}

TEST_F(SourceGeneratorTest, MissingTemplateFailsBeforeTheQuestion)
{
    EXPECT_EQ(FailureOf([&] { Generate(folder_ / "Demo"); }),
              "[kind 6] \"" + templatePath_ + "\" 0 0 " + test::FileNotFoundText());
    EXPECT_EQ(questionsAsked_, 0);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{});
}

TEST_F(SourceGeneratorTest, CancelWritesNothing)
{
    test::WriteFile(templatePath_, "program $NOMBREPROGRAMA$;");
    // An output made from the empty answer would be the relative ".pas":
    // with the scratch folder as the working folder, the listing shows it.
    const test::TWorkingFolder here(folder_);
    // No answer and an empty answer both count as cancelling.
    EXPECT_EQ(Generate(std::optional<std::string>()).status, TGenerationStatus::Cancelled);
    EXPECT_EQ(Generate(std::optional<std::string>("")).status, TGenerationStatus::Cancelled);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"corvane.dat"});
}

// Build tools go by modification times: an output that already holds what
// would be written keeps its file, inode, time and permissions; any other
// is replaced.
TEST_F(SourceGeneratorTest, OutputHoldingTheSameBytesIsLeftUntouched)
{
    // The classic declaration depends on the message and the key alone, so repeated runs give the
    // same bytes. The comparison with an existing file needs that.
    test::WriteFile(templatePath_, "program $NOMBREPROGRAMA$;\n$MENSAJECIFRADO$\nend.");
    const fs::path output = folder_ / "Demo.pas";
    ASSERT_EQ(Generate(folder_ / "Demo").status, TGenerationStatus::Written);
    const std::string written = test::ReadFile(output);
    // Setting the file an hour back makes a rewrite show in its time, however coarse the file
    // system's clock is.
    const auto past = fs::last_write_time(output) - std::chrono::hours(1);

    // As a checkout with LF line ends has it: all of them, or some.
    std::string withLf = written;
    for (std::size_t at = withLf.find("\r\n"); at != std::string::npos; at = withLf.find("\r\n", at)) {
        withLf.erase(at, 1);
    }
    std::string someLf = written;
    // Turns just the first CR LF into LF. A file with mixed line ends is neither of the two
    // accepted forms and has to be replaced.
    someLf.erase(someLf.find("\r\n"), 1);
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
        {"LF line ends", withLf, TGenerationStatus::Unchanged},
        {"some LF line ends", someLf, TGenerationStatus::Written},
        {"LF line ends, last byte differs", withLf.substr(0, withLf.size() - 2) + "X\n", TGenerationStatus::Written},
        {"LF line ends and a CR", withLf + "\r", TGenerationStatus::Written},
    };
    for (const auto& c : cases) {
        test::WriteFile(output, c.existing);
        // This must come after WriteFile, which would otherwise set the time to now.
        fs::last_write_time(output, past);
#ifndef _WIN32
        struct stat before {};
        ASSERT_EQ(::stat(output.c_str(), &before), 0);
#endif
        EXPECT_EQ(Generate(folder_ / "Demo").status, c.status) << c.name;
        // An untouched file keeps its own line ends: the LF version stays LF and is not brought to
        // CR LF.
        EXPECT_EQ(test::ReadFile(output), c.status == TGenerationStatus::Unchanged ? c.existing : written) << c.name;
        EXPECT_EQ(fs::last_write_time(output) == past, c.status == TGenerationStatus::Unchanged) << c.name;
#ifndef _WIN32
        struct stat after {};
        ASSERT_EQ(::stat(output.c_str(), &after), 0);
        // A replaced output is a new file put in the old one's place, so its inode number changes;
        // an untouched one keeps it.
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
    // The old text is longer than the new, so bytes left over from it would show if the file were
    // overwritten without being cut.
    test::WriteFile(folder_ / "real" / "Demo.pas", "old content that is longer than the new one");
    ::chmod((folder_ / "real" / "Demo.pas").c_str(), 0640);
    // The output is reached through a link. The new text has to land in the target, and the link
    // has to remain a link.
    fs::create_symlink(folder_ / "real" / "Demo.pas", folder_ / "Demo.pas");

    Generate(folder_ / "Demo.txt");

    EXPECT_TRUE(fs::is_symlink(folder_ / "Demo.pas"));
    EXPECT_EQ(test::ReadFile(folder_ / "real" / "Demo.pas"), "new Demo\r\n");
    struct stat info {};
    ASSERT_EQ(::stat((folder_ / "real" / "Demo.pas").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions. 0640 is not what a new file
    // gets under the common umask of 022, which would be 0644, so the mode must have been carried
    // over.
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
    // Only the hidden bit is compared, because Windows may set others, such as the archive bit, by
    // itself.
    EXPECT_EQ(::GetFileAttributesW((folder_ / "Demo.pas").c_str()) & FILE_ATTRIBUTE_HIDDEN,
              DWORD{FILE_ATTRIBUTE_HIDDEN});
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Demo.pas", "corvane.dat"}));
}

TEST_F(SourceGeneratorTest, ReadOnlyOutputIsRefusedAndKept)
{
    test::WriteFile(templatePath_, "new $NOMBREPROGRAMA$");
    test::WriteFile(folder_ / "Demo.pas", "kept");
    // Cleared again at the end of the test, since Windows refuses to delete a read-only file and
    // the scratch folder has to go.
    ASSERT_TRUE(::SetFileAttributesW((folder_ / "Demo.pas").c_str(), FILE_ATTRIBUTE_READONLY));

    EXPECT_EQ(FailureOf([&] { Generate(folder_ / "Demo.txt"); }),
              "[kind 9] \"" + (folder_ / "Demo.pas").string() + "\" 0 0 " + test::AccessDeniedText());
    EXPECT_EQ(test::ReadFile(folder_ / "Demo.pas"), "kept");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Demo.pas", "corvane.dat"}));
    ::SetFileAttributesW((folder_ / "Demo.pas").c_str(), FILE_ATTRIBUTE_NORMAL);
}
#endif

TEST_F(SourceGeneratorTest, UncreatableOutputNamesTheOutputPath)
{
    test::WriteFile(templatePath_, "x");
    const fs::path missingFolder = folder_ / "missing" / "Demo.txt";
    // The failure names Demo.pas, the file that could not be made, and not the Demo.txt that was
    // answered. The missing folder is not created on the way, as the listing at the end confirms.
    EXPECT_EQ(FailureOf([&] { Generate(missingFolder); }),
              "[kind 9] \"" + (folder_ / "missing" / "Demo.pas").string() + "\" 0 0 " + test::FolderNotFoundText());

    // A folder that already has the output's name is refused with its own text and left in place.
    fs::create_directory(folder_ / "Dir.pas");
    EXPECT_EQ(FailureOf([&] { Generate(folder_ / "Dir.txt"); }),
              "[kind 9] \"" + (folder_ / "Dir.pas").string() + "\" 0 0 " + test::IsAFolderText());
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Dir.pas", "corvane.dat"}));
}

TEST_F(SourceGeneratorTest, FailedWriteKeepsTheOldOutputAndLeavesNoTemporaryFile)
{
    const test::TFullDisk disk(folder_);
    if (!disk.Available()) {
        GTEST_SKIP() << disk.SkipReason();
    }
    // The text is longer than the full disk can take, so the write fails partway, after the
    // output's path has been accepted.
    test::WriteFile(templatePath_, std::string(test::MoreThanAFullDiskTakes, 'x') + "$MENSAJECIFRADO$");
    test::WriteFile(disk.Folder() / "Demo.pas", "the user's previous file");

    std::string failure;
    {
        // Held just for its lifetime: the inner block ends it before the results are checked,
        // which is why `failure` is declared outside.
        [[maybe_unused]] const auto full = disk.Fill();
        failure = FailureOf([&] { Generate(disk.Folder() / "Demo.txt"); });
    }

    EXPECT_EQ(failure, "[kind 10] \"\" 0 0");
    // The new text must not touch the old file until it has been written in full.
    EXPECT_EQ(test::ReadFile(disk.Folder() / "Demo.pas"), "the user's previous file");
    EXPECT_EQ(test::FolderEntries(disk.Folder()), std::vector<std::string>{"Demo.pas"});
}

// The comparison against its contract, worked out on the whole text at once:
// the file is the text, or the text with every CR LF as LF. The writer's
// pieces are split at random, empty ones among them, and an empty one
// always follows a piece that ends in CR.
TEST_F(SourceGeneratorTest, ExistingOutputComparesAsTheWholeTextWhateverThePieces)
{
    const auto withLf = [](std::string text) {
        for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
            text.erase(at, 1);
        }
        return text;
    };
    const fs::path output = folder_ / "Demo.pas";
    const auto check = [&](const std::string& existing, const std::vector<std::string>& pieces) {
        std::string text;
        for (const std::string& piece : pieces) {
            text += piece;
        }
        // The contract in one line: the file equals the text as written or the text with each CR
        // LF as LF. A file that mixes the two forms equals neither.
        const bool expected = existing == text || existing == withLf(text);
        test::WriteFile(output, existing);
        const bool actual = FileHoldsSameText(output.string(), [&](TTextSink& sink) {
            for (const std::string& piece : pieces) {
                sink.Append(piece);
            }
        });
        std::string shown;
        for (const std::string& piece : pieces) {
            shown += " [" + test::ToHex(piece) + "]";
        }
        EXPECT_EQ(actual, expected) << "file [" << test::ToHex(existing) << "], pieces" << shown;
        // Returned so that the random rounds can stop at the first mismatch; the fixed cases below
        // ignore it and run in full.
        return actual == expected;
    };

    // Three cases around a CR that ends a piece. A final CR must still count against an empty
    // file, a CR followed by b must not be dropped, and in the last one the lone CR stays while
    // the CR LF may be LF, so the file matches.
    const struct {
        std::string existing;
        std::vector<std::string> pieces;
    } cases[] = {
        {"", {"\r", ""}},
        {"ab", {"a\r", "", "b"}},
        {"a\rb\n", {"a\r", "", "b\r\n"}},
    };
    for (const auto& c : cases) {
        check(c.existing, c.pieces);
    }

    // Over a, CR and LF, so that CR LF, lone CRs and lone LFs are common.
    std::mt19937 random(20270104);
    // Gives 0 to bound - 1. A bound of 0 would wrap around, so the callers check for an empty text
    // first. The seed repeats the same rounds with the same standard library; another may
    // distribute the numbers differently.
    const auto below = [&](std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
    };
    for (int round = 0; round < 1000; ++round) {
        std::string text;
        // The length, 0 to 8, is drawn once, before the loop starts.
        for (std::size_t length = below(9); text.size() < length;) {
            text += "a\r\n"[below(3)];
        }
        std::vector<std::string> pieces;
        // Once the text is used up, each further piece is an empty one, added with a chance of one
        // in three. An empty text may therefore have no pieces at all.
        for (std::size_t at = 0; at < text.size() || below(3) == 0;) {
            const std::size_t count = std::min(below(4), text.size() - at);
            pieces.push_back(text.substr(at, count));
            at += count;
            if (!pieces.back().empty() && pieces.back().back() == '\r') {
                pieces.emplace_back();
            }
        }
        // The text, its LF form, or either with one byte dropped, changed or added.
        std::string existing = below(2) == 0 ? text : withLf(text);
        switch (below(4)) {
        case 0:
            break;
        case 1:
            if (!existing.empty()) {
                existing.erase(below(existing.size()), 1);
            }
            break;
        case 2:
            if (!existing.empty()) {
                // May put back the byte that was there. That does no harm, since check works out
                // the expected answer from the bytes themselves.
                existing[below(existing.size())] = "a\r\n"[below(3)];
            }
            break;
        default:
            existing.insert(below(existing.size() + 1), 1, "a\r\n"[below(3)]);
            break;
        }
        if (!check(existing, pieces)) {
            break; // the first case that fails says enough
        }
    }
}

TEST(TemplatePathForTest, ChangesTheProgramsExtensionToDatOrTakesTheNamedTemplateBesideIt)
{
    EXPECT_EQ(TemplatePathFor("/opt/corvane/corvane"), "/opt/corvane/corvane.dat");
    // The dot in the folder name v2.1 must not be taken for the start of an extension; the one in
    // Tool.bin is.
    EXPECT_EQ(TemplatePathFor("/opt/v2.1/Tool.bin"), "/opt/v2.1/Tool.dat");
    // A named template replaces the program's whole file name, not just its extension, and keeps
    // the folder.
    EXPECT_EQ(TemplatePathFor("/opt/v2.1/corvane-cli", "corvane-unit.dat"), "/opt/v2.1/corvane-unit.dat");
#ifdef _WIN32
    EXPECT_EQ(TemplatePathFor("C:\\Program Files\\Corvane 1.0\\corvane.exe"),
              "C:\\Program Files\\Corvane 1.0\\corvane.dat");
    EXPECT_EQ(TemplatePathFor("Z:\\opt\\v2.1\\corvane-cli"), "Z:\\opt\\v2.1\\corvane-cli.dat");
    EXPECT_EQ(TemplatePathFor("C:\\Corvane 1.0\\corvane-cli.exe", "corvane.dat"), "C:\\Corvane 1.0\\corvane.dat");
#endif
}

} // namespace
} // namespace corvane
