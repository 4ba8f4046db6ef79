// SPDX-License-Identifier: MIT
// Sets of named secrets as corvane-cli users meet them: written from
// --secret and --secret-bytes, listed and read back by --open, refused when
// a name could not stand in Pascal, and left untouched when nothing
// changed. The unit template and the independent reader are run by
// fpc_secrets_round_trip.sh.
#include "TestCli.h"
#include "TestGolden.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using corvane::test::CliTest;
using corvane::test::ReadFile;
using corvane::test::SetTemplate;
using corvane::test::TRun;
using corvane::test::WriteFile;
using namespace std::string_literals;

class CliSetsTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        WriteFile(folder_ / "set.dat", SetTemplate);
        WriteFile(folder_ / "key.txt", "ключ\n");
        // A byte-order mark, two spaces and a CRLF surround the text, 31 bytes in all. Trimmed,
        // the value is 24 bytes: 12 for the Cyrillic word, 6 for the two Chinese characters, 4 for
        // the emoji and 2 for the spaces between them.
        WriteFile(folder_ / "db.txt", "\xEF\xBB\xBF  Пароль 密码 🔑\r\n");
        // The s suffix keeps the zero bytes: as a plain C string this value would end at its first
        // byte and be empty. It also ends in a space, so trimming it by mistake would change its
        // 13 bytes.
        WriteFile(folder_ / "cert.bin", "\0\x01\xFE\xFF cert \0\0 "s);
    }

    TRun Write(std::vector<std::string> secrets)
    {
        std::vector<std::string> arguments = {"--unit", "-o",      "AppSecrets",   "-t",  "set.dat",
                                              "-k",     "key.txt", "--iterations", "1000"};
        // Appended as they stand, so a test can also slip in other options, as the row with "-m"
        // does.
        arguments.insert(arguments.end(), secrets.begin(), secrets.end());
        return Run(arguments);
    }
};

TEST_F(CliSetsTest, SecretsComeBackByNameUnderTheRightKeyOnly)
{
    const TRun written = Write({"--secret", "DatabasePassword=db.txt", "--secret-bytes", "ClientCert=cert.bin"});
    ASSERT_EQ(written.status, 0) << written.err;
    const std::string unit = ReadFile(folder_ / "AppSecrets.pas");
    // The template's \n comes out as \r\n, and the four spaces before $CAMPOSSECRETOS$ reach only
    // the first field, so ClientCert starts at the margin.
    EXPECT_NE(unit.find("  T"
                        "AppSecrets = record\r\n    DatabasePassword: UTF8String;\r\nClientCert: RawByteString;"),
              std::string::npos)
        << unit;
    EXPECT_NE(unit.find("SealHeader: array[0..24] of Byte = (67,86,83,49,83,"), std::string::npos); // "CVS1S"
    // The count equals the number of secrets given, and the reads follow the order of the command
    // line. Matching through to "end." shows that nothing else comes after the last read.
    EXPECT_NE(unit.find("  if not TakeCount(R, 2) then Exit;\r\n"
                        "if not TakeText(R, 'DatabasePassword', Secrets.DatabasePassword) then Exit;\r\n"
                        "if not TakeBytes(R, 'ClientCert', Secrets.ClientCert) then Exit;\r\nend."),
              std::string::npos)
        << unit;

    // Listed without a value; each value exactly, a text trimmed and
    // without its byte-order mark, bytes as they were.
    const TRun listed = Run({"--open", "AppSecrets.pas", "-k", "key.txt"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    // The numbers are sizes in bytes of the values as stored: 24 for the trimmed text, 13 for the
    // untouched binary file.
    EXPECT_EQ(listed.out, "DatabasePassword text 24\nClientCert bytes 13\n");
    const TRun text = Run({"--open", "AppSecrets.pas", "-k", "key.txt", "--name", "DatabasePassword"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "Пароль 密码 🔑");
    const TRun bytes = Run({"--open", "AppSecrets.pas", "-k", "key.txt", "--name", "ClientCert"});
    EXPECT_EQ(bytes.out, "\0\x01\xFE\xFF cert \0\0 "s);

    // Looking up a name minds letter case, although two names that differ only in case cannot
    // share a set.
    const TRun unknown = Run({"--open", "AppSecrets.pas", "-k", "key.txt", "--name", "clientcert"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err,
              "corvane-cli: the set holds no secret \"clientcert\"; it holds DatabasePassword, ClientCert\n");
    WriteFile(folder_ / "other.txt", "другой");
    const TRun wrong = Run({"--open", "AppSecrets.pas", "-k", "other.txt", "--name", "ClientCert"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.out, "");
    // Unlike the other failures here, this message has no "corvane-cli: " in front.
    EXPECT_EQ(wrong.err, "Wrong key.\n");
}

// An unknown --name lists a screenful of names at most, and says how many
// it left out: 20 of the longest names, or 20 of a set's 1,000 (short
// there, as a Windows command line holds 32,767 characters).
// The record's fields stand before the constants; a field of a constant's
// name must not be taken for it.
TEST_F(CliSetsTest, SecretsNamedAsTheUnitsConstantsOpen)
{
    const TRun written = Write({"--secret", "T=db.txt", "--secret-bytes", "SealHeader=cert.bin", "--secret-bytes",
                                "SealIV=cert.bin", "--secret-bytes", "SealTag=cert.bin"});
    ASSERT_EQ(written.status, 0) << written.err;
    const TRun listed = Run({"--open", "AppSecrets.pas", "-k", "key.txt"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "T text 24\nSealHeader bytes 13\nSealIV bytes 13\nSealTag bytes 13\n");
    const TRun text = Run({"--open", "AppSecrets.pas", "-k", "key.txt", "--name", "T"});
    EXPECT_EQ(text.out, "Пароль 密码 🔑") << text.err;
}

TEST_F(CliSetsTest, AnUnknownNameListsAtMostTwentyNames)
{
    const struct {
        std::size_t secrets;
        std::size_t nameLength;
        std::string more;
    } rows[] = {
        {20, 63, ""},
        {21, 63, " and 1 more, which --open without --name lists"},
        {1000, 5, " and 980 more, which --open without --name lists"},
    };
    for (const auto& row : rows) {
        const auto name = [&](std::size_t i) {
            return "S" + std::to_string(1000 + i) + std::string(row.nameLength - 5, 'x');
        };
        std::vector<std::string> secrets;
        std::string listed;
        for (std::size_t i = 0; i < row.secrets; ++i) {
            secrets.insert(secrets.end(), {"--secret", name(i) + "=db.txt"});
            if (i < 20) {
                listed += (listed.empty() ? "" : ", ") + name(i);
            }
        }
        ASSERT_EQ(Write(secrets).status, 0) << row.secrets;
        const TRun unknown = Run({"--open", "AppSecrets.pas", "-k", "key.txt", "--name", "Missing"});
        EXPECT_EQ(unknown.status, 1) << row.secrets;
        EXPECT_EQ(unknown.err, "corvane-cli: the set holds no secret \"Missing\"; it holds " + listed + row.more + "\n")
            << row.secrets;
        // The last name, past those listed, is still found.
        const TRun last = Run({"--open", "AppSecrets.pas", "-k", "key.txt", "--name", name(row.secrets - 1)});
        EXPECT_EQ(last.out, "Пароль 密码 🔑") << row.secrets;
    }
}

// A list behind a matching tag, sealed by the independent reference, whose
// last text is no UTF-8: refused whole, listed or asked for by name, even
// the secrets before it that are right.
TEST_F(CliSetsTest, ATextThatIsNotUtf8IsADamagedList)
{
    WriteFile(folder_ / "Damaged.pas", corvane::test::GoldenFile("set-text-not-utf8.sealed"));
    WriteFile(folder_ / "clave.txt", "clave");
    for (const std::string asked : {"", "Note", "Blob", "Pin"}) {
        std::vector<std::string> arguments = {"--open", "Damaged.pas", "-k", "clave.txt"};
        if (!asked.empty()) {
            arguments.insert(arguments.end(), {"--name", asked});
        }
        const TRun run = Run(arguments);
        const std::string label = asked.empty() ? "listed" : "--name " + asked;
        EXPECT_EQ(run.status, 1) << label;
        EXPECT_EQ(run.out, "") << label;
        EXPECT_EQ(run.err, "corvane-cli: \"Damaged.pas\" cannot be opened: its list of secrets is damaged.\n") << label;
    }
}

// The same secrets, key and template: the output is not written again, so
// that a build does not compile the unit again.
TEST_F(CliSetsTest, NothingChangedLeavesTheUnitUntouched)
{
    ASSERT_EQ(Write({"--secret", "DatabasePassword=db.txt"}).status, 0);
    const fs::path output = folder_ / "AppSecrets.pas";
    const auto past = fs::last_write_time(output) - std::chrono::hours(1);
    fs::last_write_time(output, past);
    const std::string before = ReadFile(output);
    ASSERT_EQ(Write({"--secret", "DatabasePassword=db.txt"}).status, 0);
    EXPECT_EQ(fs::last_write_time(output), past);
    // Another value: written again under the same salt (and so keys) and
    // a fresh initial vector.
    WriteFile(folder_ / "db.txt", "new password");
    ASSERT_EQ(Write({"--secret", "DatabasePassword=db.txt"}).status, 0);
    const std::string after = ReadFile(output);
    const auto line = [](const std::string& text, const char* name) {
        const std::size_t at = text.find(name);
        return text.substr(at, text.find('\n', at) - at);
    };
    EXPECT_EQ(line(after, "SealHeader"), line(before, "SealHeader"));
    EXPECT_NE(line(after, "SealIV"), line(before, "SealIV"));
    EXPECT_NE(after, before);
}

TEST_F(CliSetsTest, NamesThatCannotStandInPascalAreUsageErrorsThatNameThem)
{
    const struct {
        std::vector<std::string> secrets;
        std::string said;
    } rows[] = {
        {{"--secret", "1abc=db.txt"},
         "--secret: the name \"1abc\" is not a Pascal identifier (a letter or _, then letters, digits or _)"},
        {{"--secret", "a-b=db.txt"},
         "--secret: the name \"a-b\" is not a Pascal identifier (a letter or _, then letters, digits or _)"},
        {{"--secret-bytes", "begin=cert.bin"}, "--secret-bytes: the name \"begin\" is a reserved word in Pascal"},
        {{"--secret", "End=db.txt"}, "--secret: the name \"End\" is a reserved word in Pascal"},
        {{"--secret", std::string(64, 'a') + "=db.txt"},
         "--secret: the name \"" + std::string(64, 'a') + "\" is longer than 63 characters"},
        {{"--secret", "Foo=db.txt", "--secret-bytes", "foo=cert.bin"},
         "the secrets \"Foo\" and \"foo\" have one name in Pascal, which ignores letter case"},
        {{"--secret", "=db.txt"}, "--secret needs NAME=FILE, not \"=db.txt\""},
        {{"--secret", "db.txt"}, "--secret needs NAME=FILE, not \"db.txt\""},
        {{"--secret", "Name="}, "--secret needs NAME=FILE, not \"Name=\""},
        {{"--secret", "A=db.txt", "-m", "text"},
         "--secret and --secret-bytes exclude -m, -f, --binary and --declaration"},
        {{"--secret", "A=-", "--secret-bytes", "B=-"},
         "at most one secret, and not the key beside it, can come from standard input"},
    };
    for (const auto& row : rows) {
        const TRun run = Write(row.secrets);
        EXPECT_EQ(run.status, 2) << row.said;
        EXPECT_EQ(run.err, "corvane-cli: " + row.said + "\nTry 'corvane-cli --help'.\n");
        EXPECT_FALSE(fs::exists(folder_ / "AppSecrets.pas")) << row.said;
    }
    // A key from standard input leaves it to no secret.
    const TRun both =
        Run({"--unit", "-o", "AppSecrets", "-t", "set.dat", "-k", "-", "--iterations", "1000", "--secret", "A=-"},
            "ключ\n");
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err,
              "corvane-cli: at most one secret, and not the key beside it, can come from standard "
              "input\nTry 'corvane-cli --help'.\n");
    EXPECT_FALSE(fs::exists(folder_ / "AppSecrets.pas"));
}

TEST_F(CliSetsTest, AnEmptyOrNonUtf8TextOrATemplateWithoutTheSetsPlaceholdersIsRefusedUnwritten)
{
    WriteFile(folder_ / "blank.txt", " \r\n\t");
    const TRun empty = Write({"--secret", "A=db.txt", "--secret", "Blank=blank.txt"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "corvane-cli: nothing to encrypt: the secret Blank is empty\n");
    // The advice names the option that takes bytes in a set.
    WriteFile(folder_ / "latin1.txt",
              "Gr\xF6\xDF"
              "e");
    const TRun notUtf8 = Write({"--secret", "A=db.txt", "--secret", "Latin=latin1.txt"});
    EXPECT_EQ(notUtf8.status, 1);
    EXPECT_EQ(notUtf8.err,
              "corvane-cli: The secret \"Latin\" is not valid UTF-8 text; to seal bytes as they are, "
              "give it with --secret-bytes.\n");

    WriteFile(folder_ / "set.dat", "unit $NOMBREPROGRAMA$;\n$CAMPOSSECRETOS$\n$MENSAJESELLADO$\nend.\n");
    const TRun noReads = Write({"--secret", "A=db.txt"});
    EXPECT_EQ(noReads.status, 1);
    EXPECT_EQ(noReads.err,
              "corvane-cli: The template \"set.dat\" has no $LECTURASSECRETOS$; a set of secrets "
              "needs it.\n");
    WriteFile(folder_ / "set.dat", "unit $NOMBREPROGRAMA$;\n$MENSAJECIFRADO$\nend.\n");
    const TRun classic = Write({"--secret", "A=db.txt"});
    EXPECT_EQ(classic.status, 2);
    EXPECT_EQ(classic.err, "corvane-cli: --secret needs a template with $MENSAJESELLADO$\nTry 'corvane-cli --help'.\n");
    EXPECT_FALSE(fs::exists(folder_ / "AppSecrets.pas"));
}

} // namespace
