// SPDX-License-Identifier: MIT
// The sealed format as corvane-cli users meet it: written, read back with
// --open, refused when the key is wrong or the file damaged, chosen by the
// template or by --sealed, and left untouched when nothing changed. The
// templates themselves and an independent reader are run by
// fpc_sealed_round_trip.sh.
#include "TestCli.h"
#include "TestCodePage.h"
#include "TestHex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using corvane::test::CliTest;
using corvane::test::ReadFile;
using corvane::test::TRun;
using corvane::test::WriteFile;
using namespace std::string_literals;

// The template brings its own TAESState type and takes the sealed constants at $MENSAJESELLADO$.
// That placeholder alone makes corvane-cli seal, without --sealed. Its line ends are LF here and
// CRLF in the source written from it.
constexpr const char* SealedTemplate =
    "program $NOMBREPROGRAMA$;\ntype TAESState = array[0..3, 0..3] of Byte;\n"
    "const\n$MENSAJESELLADO$\nbegin end.\n";
// Fast to derive; the warning for so few iterations is checked once.
const std::vector<std::string> Few = {"--iterations", "1000"};

// Appends more to a copy of the arguments, so that most sealing runs derive their key from 1000
// iterations. Runs that give their own --iterations, or use --open, which takes only -k, must pass
// their list without it or with another more.
std::vector<std::string> Args(std::vector<std::string> arguments, const std::vector<std::string>& more = Few)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// Each test starts with one sealed template and two keys in its folder. The list of folder entries
// checked further down counts on exactly these three files, so a file added here must be added
// there too.
class CliSealedTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        WriteFile(folder_ / "sealed.dat", SealedTemplate);
        WriteFile(folder_ / "key.txt",
                  "\xEF\xBB\xBF"
                  "ключ\n"); // a byte-order mark, dropped
        WriteFile(folder_ / "other.txt", "другой ключ");
    }

    // The file written and read back with --open under key.txt.
    TRun WriteAndOpen(const std::vector<std::string>& arguments)
    {
        // The reading half is fixed to Demo.pas and key.txt, so the arguments have to hold -o Demo
        // and -k key.txt. --open is told no iteration count and has to find it in the file.
        const TRun written = Run(Args(arguments));
        EXPECT_EQ(written.status, 0) << written.err;
        return Run({"--open", "Demo.pas", "-k", "key.txt"});
    }
};

TEST_F(CliSealedTest, TextAndBytesComeBackExactlyUnderTheRightKeyOnly)
{
    WriteFile(folder_ / "text.txt", "\xEF\xBB\xBF  Привет, мир €\r\n");
    // The s suffix keeps the NULs; a plain literal would end at its first byte. These are 16
    // bytes, exactly one 4 by 4 state, not valid UTF-8, and with blanks and NULs at the ends that
    // a text message would lose.
    const std::string bytes = "\0\x01 data \xFF\x80 \0\0"s + " \t\0"s;
    WriteFile(folder_ / "data.bin", bytes);

    const TRun text = WriteAndOpen({"-o", "Demo", "-t", "sealed.dat", "-f", "text.txt", "-k", "key.txt"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "Привет, мир €\n"); // trimmed, then a line end
    // Typed as the system's programs pass it: in the ANSI code page on
    // Windows, whose characters the command line carries as such.
    const std::optional<std::string> typedText = corvane::test::InSystemEncoding(" Größe ");
    // Has to be an ASSERT, since the next statement dereferences the optional.
    ASSERT_TRUE(typedText.has_value());
    const TRun typed = WriteAndOpen({"-o", "Demo", "-t", "sealed.dat", "-m", *typedText, "-k", "key.txt"});
    EXPECT_EQ(typed.out, "Größe\n");
    const TRun data = WriteAndOpen({"-o", "Demo", "-t", "sealed.dat", "--binary", "-f", "data.bin", "-k", "key.txt"});
    EXPECT_EQ(data.status, 0) << data.err;
    EXPECT_EQ(data.out, bytes); // untrimmed, no line end added

    // Demo.pas now holds the --binary message, the last of the three written over each other; the
    // runs from here on read that one.
    const TRun wrong = Run({"--open", "Demo.pas", "-k", "other.txt"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err, "Wrong key.\n");
    // The same key given as typed text (the environment) opens it too,
    // where the test can hand it over (not in code page 1252).
    if (const std::optional<std::string> typedKey = corvane::test::InSystemEncoding("ключ")) {
        EXPECT_EQ(Run({"--open", "Demo.pas"}, "", *typedKey).out, bytes);
    }
}

TEST_F(CliSealedTest, SealedBySealedOrByTheTemplateAndOnlyThen)
{
    WriteFile(folder_ / "classic.dat", "program $NOMBREPROGRAMA$;\n$MENSAJECIFRADO$\nbegin end.\n");
    WriteFile(folder_ / "both.dat", "$MENSAJECIFRADO$ $mensajesellado$");
    WriteFile(folder_ / "msg.txt", "hola");
    struct {
        std::vector<std::string> arguments;
        int status;
        std::string err;
    } const cases[] = {
        // The shipped templates beside corvane-cli.
        {Args({"-o", "A", "--sealed", "-f", "msg.txt", "-k", "key.txt"}), 0, ""},
        {Args({"-o", "B", "--sealed", "--unit", "-f", "msg.txt", "-k", "key.txt"}), 0, ""},
        {Args({"-o", "C", "-t", "sealed.dat", "-f", "msg.txt", "-k", "key.txt"}), 0, ""},
        {Args({"-o", "D", "-t", "classic.dat", "--sealed", "-f", "msg.txt", "-k", "key.txt"}), 2,
         "corvane-cli: --sealed needs a template with $MENSAJESELLADO$\nTry 'corvane-cli --help'.\n"},
        {Args({"-o", "D", "-t", "classic.dat", "--binary", "-f", "msg.txt", "-k", "key.txt"}), 2,
         "corvane-cli: --binary needs a template with $MENSAJESELLADO$\nTry 'corvane-cli --help'.\n"},
        {Args({"-o", "D", "-t", "both.dat", "-f", "msg.txt", "-k", "key.txt"}), 1,
         "corvane-cli: The template \"both.dat\" holds both $MENSAJECIFRADO$ and $MENSAJESELLADO$; it can "
         "take only one of them.\n"},
        {{"--declaration", "--binary", "-f", "msg.txt", "-k", "key.txt"},
         2,
         "corvane-cli: --binary goes with --sealed\nTry 'corvane-cli --help'.\n"},
        {{"-o", "D", "--sealed", "--binary", "-m", "x", "-k", "key.txt"},
         2,
         "corvane-cli: --binary seals a file's bytes: give the message with -f\nTry 'corvane-cli --help'.\n"},
        // --iterations alone asks for the sealed format as --sealed does.
        {{"-o", "D", "-t", "classic.dat", "-f", "msg.txt", "-k", "key.txt", "--iterations", "1000"},
         2,
         "corvane-cli: --iterations needs a template with $MENSAJESELLADO$\nTry 'corvane-cli --help'.\n"},
        {{"--open", "A.pas", "-m", "x"}, 2, "corvane-cli: --open takes only -k\nTry 'corvane-cli --help'.\n"},
        {{"--open", "A.pas", "--sealed", "-k", "key.txt"},
         2,
         "corvane-cli: --open takes only -k\nTry 'corvane-cli --help'.\n"},
        {{"--open", "A.pas", "--name", "X", "-k", "key.txt"},
         1,
         "corvane-cli: \"A.pas\" holds no set of secrets: --name goes with a set\n"},
    };
    for (const auto& c : cases) {
        const TRun run = Run(c.arguments);
        EXPECT_EQ(run.status, c.status) << testing::PrintToString(c.arguments) << run.err;
        if (c.status != 0) {
            EXPECT_EQ(run.err, c.err) << testing::PrintToString(c.arguments);
            EXPECT_EQ(run.out, "") << testing::PrintToString(c.arguments);
        }
    }
    for (const char* written : {"A.pas", "B.pas", "C.pas"}) {
        const TRun opened = Run({"--open", written, "-k", "key.txt"});
        EXPECT_EQ(opened.out, "hola\n") << written << opened.err;
    }
    EXPECT_NE(ReadFile(folder_ / "B.pas").find("function TryDecryptMessage"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder_ / "D.pas"));
}

TEST_F(CliSealedTest, IterationsAreAWholeNumberAndFewAreWarnedOf)
{
    // The values lie just outside the range at both ends (4294967296 is 2^32), or have trailing
    // letters, no digits or a sign. Joined to the option with =, the empty one and -5 still reach
    // it as its value.
    for (const char* bad : {"0", "4294967296", "12x", "", "-5"}) {
        const TRun run = Run({"--declaration", "--sealed", "-m", "x", "-k", "key.txt", "--iterations="s + bad});
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_EQ(run.err, "corvane-cli: --iterations needs a whole number from 1 to 4294967295, not \""s + bad +
                               "\"\nTry 'corvane-cli --help'.\n");
    }
    // 99999 is the highest count that is warned of and 100000, below, the lowest that is not. Args
    // is left out because it would add a second --iterations.
    const TRun few = Run({"--declaration", "--sealed", "-m", "x", "-k", "key.txt", "--iterations", "99999"});
    EXPECT_EQ(few.status, 0);
    EXPECT_EQ(few.err,
              "corvane-cli: warning: 99999 iterations make a guessed key cheap to try; 600000 is the "
              "default\n");
    // The header's 25 bytes are five fixed ones, four for the iterations with the highest first,
    // and 16 of salt. 99999 is 1*65536 + 134*256 + 159, hence 0,1,134,159.
    EXPECT_NE(few.out.find("SealHeader: array[0..24] of Byte = (67,86,83,49,84,0,1,134,159,"), std::string::npos)
        << few.out;
    const TRun enough = Run({"--declaration", "--sealed", "-m", "x", "-k", "key.txt", "--iterations", "100000"});
    EXPECT_EQ(enough.err, "");
}

TEST_F(CliSealedTest, TextMustBeUtf8AndBytesNeedNot)
{
    WriteFile(folder_ / "latin1.txt",
              "Gr\xF6\xDF"
              "e");
    const TRun text = Run(Args({"-o", "Demo", "-t", "sealed.dat", "-f", "latin1.txt", "-k", "key.txt"}));
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err,
              "corvane-cli: The message is not valid UTF-8 text; to seal bytes as they are, give them "
              "with --binary.\n");
    // Overlong forms and surrogates, each of which a lax decoder would turn
    // into a character.
    for (const char* bytes : {"\xC0\x80", "\xC1\xBF", "\xED\xA0\x80", "\xED\xBF\xBF"}) {
        WriteFile(folder_ / "bad.txt", "ok "s + bytes + " ok");
        const TRun bad = Run(Args({"-o", "Demo", "-t", "sealed.dat", "-f", "bad.txt", "-k", "key.txt"}));
        EXPECT_EQ(bad.status, 1) << corvane::test::ToHex(std::string(bytes));
        EXPECT_EQ(bad.err, text.err) << corvane::test::ToHex(std::string(bytes));
    }
    WriteFile(folder_ / "latin1-key.txt", "cl\xE9");
    const TRun key = Run(Args({"-o", "Demo", "-t", "sealed.dat", "-m", "x", "-k", "latin1-key.txt"}));
    EXPECT_EQ(key.status, 1);
    EXPECT_EQ(key.err, "corvane-cli: The key is not valid UTF-8 text.\n");
    EXPECT_FALSE(fs::exists(folder_ / "Demo.pas"));
    EXPECT_EQ(WriteAndOpen({"-o", "Demo", "-t", "sealed.dat", "--binary", "-f", "latin1.txt", "-k", "key.txt"}).out,
              "Gr\xF6\xDF"
              "e");
}

// Every file gets its own salt and initial vector, except that an output
// already made from the same message, key, iterations and template is left
// as it is; anything else changed gets fresh ones.
TEST_F(CliSealedTest, FreshRandomEveryTimeYetAnUnchangedOutputIsLeftAlone)
{
    const auto declaration = [&] {
        return Run(Args({"--declaration", "--sealed", "-m", "same", "-k", "key.txt"})).out;
    };
    const std::string first = declaration();
    const std::string second = declaration();
    // Bytes 9 to 24 of the header are the salt; the next line is the IV.
    ASSERT_GT(first.find('\n'), 60U);
    EXPECT_NE(first.substr(0, first.find('\n')), second.substr(0, second.find('\n')));
    EXPECT_NE(first.substr(first.find("SealIV"), 60), second.substr(second.find("SealIV"), 60));

    WriteFile(folder_ / "msg.txt", "the message");
    const auto write = [&](std::vector<std::string> more = Few) {
        const TRun run = Run(Args({"-o", "Demo", "-t", "sealed.dat", "-f", "msg.txt", "-k", "key.txt"}, more));
        EXPECT_EQ(run.status, 0) << run.err;
    };
    write();
    const fs::path output = folder_ / "Demo.pas";
    const std::string made = ReadFile(output);
    const auto past = fs::last_write_time(output) - std::chrono::hours(1);
    fs::last_write_time(output, past);
#ifndef _WIN32
    struct stat before {};
    ASSERT_EQ(::stat(output.c_str(), &before), 0);
#endif
    write();
    EXPECT_EQ(ReadFile(output), made);
    EXPECT_EQ(fs::last_write_time(output), past);
#ifndef _WIN32
    struct stat after {};
    ASSERT_EQ(::stat(output.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
#endif
    EXPECT_EQ(corvane::test::FolderEntries(folder_),
              (std::vector<std::string>{"Demo.pas", "key.txt", "msg.txt", "other.txt", "sealed.dat"}));

    // Checked out with LF line ends: the same text, left as it is.
    std::string withLf = made;
    for (std::size_t at = withLf.find("\r\n"); at != std::string::npos; at = withLf.find("\r\n", at)) {
        withLf.erase(at, 1);
    }
    ASSERT_NE(withLf, made);
    WriteFile(output, withLf);
    fs::last_write_time(output, past);
    write();
    EXPECT_EQ(ReadFile(output), withLf);
    EXPECT_EQ(fs::last_write_time(output), past);

    // Another iteration count or key: written again, never under the old
    // salt. Another message under the same key and count: under the old
    // salt, and so its keys, with a fresh initial vector.
    const std::string header = made.substr(made.find("SealHeader"), 100);
    write({"--iterations", "1001"});
    EXPECT_NE(ReadFile(output).find("SealHeader"), std::string::npos);
    EXPECT_EQ(ReadFile(output).find(header.substr(header.find("232,") + 4)), std::string::npos);
    write();
    WriteFile(folder_ / "msg.txt", "another message");
    const std::string before2 = ReadFile(output);
    write();
    const std::string after2 = ReadFile(output);
    // The salt (header bytes 9 to 24) is kept, the IV is not used again.
    const auto line = [](const std::string& text, const char* name) {
        const std::size_t at = text.find(name);
        return text.substr(at, text.find('\n', at) - at);
    };
    const auto salt = [&](const std::string& text) {
        const std::string headerLine = line(text, "SealHeader");
        std::size_t at = headerLine.find('(');
        for (int comma = 0; comma < 9; ++comma) {
            at = headerLine.find(',', at + 1);
        }
        return headerLine.substr(at);
    };
    EXPECT_EQ(salt(after2), salt(before2));
    EXPECT_NE(line(after2, "SealIV"), line(before2, "SealIV"));
    // Under another key, a fresh salt too.
    WriteFile(folder_ / "key.txt", "another key");
    write();
    const std::string after3 = ReadFile(output);
    EXPECT_NE(salt(after3), salt(after2));
    EXPECT_NE(line(after3, "SealIV"), line(after2, "SealIV"));
    EXPECT_EQ(Run({"--open", "Demo.pas", "-k", "key.txt"}).out, "another message\n");
}

TEST_F(CliSealedTest, DamagedFilesAreToldInOneLine)
{
    WriteFile(folder_ / "msg.txt", "the message");
    ASSERT_EQ(Run(Args({"-o", "Demo", "-t", "sealed.dat", "-f", "msg.txt", "-k", "key.txt"})).status, 0);
    const std::string good = ReadFile(folder_ / "Demo.pas");
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const std::size_t tEnd = good.find(");", good.find("T: array"));
    // The IV's first number, changed by one, or made 256.
    const std::string ivStart = "SealIV: array[0..15] of Byte = (";
    const std::size_t ivFirst = good.find(ivStart) + ivStart.size();
    const std::string ivNumber = good.substr(ivFirst, good.find(',', ivFirst) - ivFirst);
    const auto withIV = [&](const std::string& number) {
        return replaced(ivStart + ivNumber + ",", ivStart + number + ",");
    };
    struct {
        const char* name;
        std::string text;
        std::string err; // empty: "Wrong key."
    } const cases[] = {
        {"header's version", replaced("(67,86,83,49", "(67,86,83,50"), "is of a later version"},
        {"header's magic", replaced("(67,86,83,49", "(67,87,83,49"), ""},
        {"header's kind", replaced("(67,86,83,49,84", "(67,86,83,49,88"), ""},
        // 0xFF0003E8 iterations: the count written with its top byte set.
        {"an endless iteration count", replaced("(67,86,83,49,84,0,0,3,232", "(67,86,83,49,84,255,0,3,232"),
         "cannot be opened: its sealed header asks for 4278191080 iterations; --open stops at 50000000.\n"},
        {"IV", withIV(std::to_string((std::stoi(ivNumber) + 1) % 256)), ""},
        {"a number over 255", withIV("256"), "over 255"},
        {"T cut short", good.substr(0, tEnd - 5), "cut short"},
        {"no T", replaced("T: array", "U: array"), "no constant T"},
        {"not ours", "program Demo; begin end.", "no constant T"},
    };
    for (const auto& c : cases) {
        WriteFile(folder_ / "Damaged.pas", c.text);
        const TRun run = Run({"--open", "Damaged.pas", "-k", "key.txt"});
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        if (c.err.empty()) {
            EXPECT_EQ(run.err, "Wrong key.\n") << c.name;
        } else {
            EXPECT_TRUE(run.err.starts_with("corvane-cli: \"Damaged.pas\" ")) << c.name << ": " << run.err;
            EXPECT_NE(run.err.find(c.err), std::string::npos) << c.name << ": " << run.err;
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << c.name << ": " << run.err;
        }
    }
}

} // namespace
