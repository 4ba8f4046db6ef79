// SPDX-License-Identifier: MIT
// corvane-cli --update as its users run it: each change of a set or a single
// sealed message opened by the independent reader (tests/sealed_reference.py)
// under the key it should now take, under a fresh salt and IV; and every
// refusal, failure and change to nothing leaving the file byte for byte and
// time for time as it was, with no temporary file beside it.
#include "TestCli.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include "TestChildProcess.h"

#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using corvane::test::CliTest;
using corvane::test::ReadFile;
using corvane::test::RunProgram;
using corvane::test::SetTemplate;
using corvane::test::TRun;
using corvane::test::WriteFile;
using namespace std::string_literals;

// The template for a file that holds one message. It has $MENSAJESELLADO$ but neither of the
// placeholders for a record's fields and reads that SetTemplate brings for a set, so the tests
// below choose between the two by what the file holds.
constexpr const char* SealedUnitTemplate =
    "{ unit comment }\nunit $NOMBREPROGRAMA$;\ninterface\nimplementation\nconst\n  $MENSAJESELLADO$\nend.\n";

// The byte array a generated file declares as name, or nothing.
std::optional<std::vector<std::uint8_t>> DeclaredBytes(const std::string& source, const std::string& name)
{
    // The name has to be followed directly by ": array[", so a record field such as "SealHeader:
    // RawByteString;" is not taken for the constant of that name.
    const std::size_t at = source.find(name + ": array[");
    // A search that fails hands npos on to the next one instead of searching from it, so the
    // single test of close below covers all three.
    const std::size_t open = at == std::string::npos ? at : source.find("= (", at);
    const std::size_t close = open == std::string::npos ? open : source.find(')', open);
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    unsigned value = 0;
    // Starts three characters on, past "= (", and runs up to and including the closing
    // parenthesis, because that is what ends the last number. For "= (67,86)" the comma stores 67
    // and the parenthesis 86. Spaces and line breaks between numbers are passed over.
    for (std::size_t i = open + 3; i <= close; ++i) {
        if (source[i] >= '0' && source[i] <= '9') {
            value = value * 10 + static_cast<unsigned>(source[i] - '0');
        } else if (source[i] == ',' || source[i] == ')') {
            // The cast keeps the low eight bits, so an element of 300 would come out as 44 and not
            // as an error. An empty list gives one zero byte, as the parenthesis stores whatever
            // value holds.
            bytes.push_back(static_cast<std::uint8_t>(value));
            value = 0;
        }
    }
    return bytes;
}

// What a sealed header says of itself.
struct THeader {
    // 'T' for a message of text, 'B' for a message of bytes; a set has a letter of its own, 'S'.
    char kind = 0;
    std::uint32_t iterations = 0;
    std::vector<std::uint8_t> salt;
    std::vector<std::uint8_t> iv;
};

// Takes apart the 25 bytes of SealHeader: four that are not looked at here, the kind at 4, the
// iterations at 5 to 8 with the highest byte first, and the 16 bytes of salt from 9 on. An
// iteration count of 1000 stands there as 0, 0, 3, 232, since 3 * 256 + 232 = 1000.
THeader HeaderOf(const fs::path& file)
{
    const std::string source = ReadFile(file);
    const auto header = DeclaredBytes(source, "SealHeader");
    const auto iv = DeclaredBytes(source, "SealIV");
    if (!header || header->size() != 25 || !iv) {
        // ADD_FAILURE is used because the fatal assertions of GoogleTest return without a value
        // and so do not compile in a function that returns one. The caller goes on with an empty
        // header, and the test is marked as failed all the same.
        ADD_FAILURE() << file << " declares no sealed header";
        return {};
    }
    const std::vector<std::uint8_t>& h = *header;
    // The first three count bytes are widened to 32 bits without a sign before they are shifted. A
    // plain byte would be promoted to int, where a shift by 24 can reach the sign bit.
    return {static_cast<char>(h[4]),
            std::uint32_t{h[5]} << 24 | std::uint32_t{h[6]} << 16 | std::uint32_t{h[7]} << 8 | h[8],
            std::vector<std::uint8_t>(h.begin() + 9, h.end()), *iv};
}

// Turns salts and IVs into text, so that a failed comparison prints something readable. Two digits
// stand for each byte, the high half first: 10 becomes "0a", and the leading zero keeps the bytes
// apart.
std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    std::string hex;
    for (const std::uint8_t byte : bytes) {
        hex += "0123456789abcdef"[byte >> 4];
        hex += "0123456789abcdef"[byte & 15];
    }
    return hex;
}

// One secret as the reference should report it after an update. For a text, value is the trimmed
// content and not what the input file holds; for bytes it is the file's content unchanged.
struct TSecret {
    std::string name;
    bool bytes;
    std::string value;
};

// Gives each test a folder with templates, keys and values. WriteOriginals makes the two files
// that most changes start from, and Update runs the program on one of them.
class CliUpdateTest : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        WriteFile(folder_ / "set.dat", SetTemplate);
        WriteFile(folder_ / "sealed-unit.dat", SealedUnitTemplate);
        WriteFile(folder_ / "old.txt", "old key\n");
        WriteFile(folder_ / "other.txt", "another key\n");
        // A byte-order mark before the key and a Windows line end after it. Some rows give the
        // same key as plain "new key" through the environment or standard input and then open the
        // result with this file, which works only if neither the mark nor the line end counts as
        // part of the key.
        WriteFile(folder_ / "new-key.txt", "\xEF\xBB\xBFnew key\r\n");
        WriteFile(folder_ / "alpha.txt", "alpha\n");
        // The s suffix makes a std::string of the literal's full length. Without it the text would
        // end at the first zero byte, here the very first, and the file would be empty. The line
        // feed at the end belongs to the value, as bytes are not trimmed.
        WriteFile(folder_ / "b.bin", "\0\x01 b\n"s);
        // The spaces in front and the line feed behind are trimmed from a text. What remains is 12
        // bytes long, as the last letter takes two bytes in UTF-8.
        WriteFile(folder_ / "new.txt", "  new value \xC3\xA9\n");
        WriteFile(folder_ / "c.bin", "\xFF\0c "s);
        // Nothing but white space, so it is empty once trimmed. It serves both as an empty text
        // and as an empty new key.
        WriteFile(folder_ / "blank.txt", " \r\n");
    }

    // AppSecrets.pas with A (text) and B (bytes) under "old key", 1000
    // iterations, and Message.pas, a unit of one text.
    void WriteOriginals()
    {
        const TRun set = Run({"--unit", "-o", "AppSecrets", "-t", "set.dat", "-k", "old.txt", "--iterations", "1000",
                              "--secret", "A=alpha.txt", "--secret-bytes", "B=b.bin"});
        // A failed ASSERT leaves this function only, not the test that called it. The test then
        // runs on without the files it expects and reports further failures, of which the first is
        // the one to read.
        ASSERT_EQ(set.status, 0) << set.err;
        const TRun message =
            Run({"-o", "Message", "-t", "sealed-unit.dat", "-k", "old.txt", "--iterations", "1000", "-f", "alpha.txt"});
        ASSERT_EQ(message.status, 0) << message.err;
    }

    // Runs --update on file. The arguments are taken by value, so putting the option in front does
    // not alter the caller's table. CORVANE_KEY gets no value, so the present key has to come from
    // the arguments or from input, while CORVANE_NEW_KEY is set only where newKey holds a text.
    TRun Update(const std::string& file, std::vector<std::string> arguments, const std::string& input = "",
                const std::optional<std::string>& newKey = std::nullopt)
    {
        arguments.insert(arguments.begin(), {"--update", file});
        TRun run = RunProgram(corvane::test::CliPath(), arguments, folder_, input,
                              {{"CORVANE_KEY", std::nullopt}, {"CORVANE_NEW_KEY", newKey}});
        // The expected texts in the tests below end their lines with a line feed alone, so both
        // streams are brought to that form before they are compared.
        run.out = corvane::test::LinesWithLf(run.out);
        run.err = corvane::test::LinesWithLf(run.err);
        return run;
    }
};

#ifdef CORVANE_SEALED_REFERENCE
// The reference's open of file under the key in keyFile: its listing of a
// set or its message.
TRun ReferenceOpen(const fs::path& folder, const std::string& file, const std::string& keyFile,
                   const std::optional<std::string>& name = std::nullopt)
{
    // Runs in folder, so file and keyFile may be names relative to it. The output goes back as
    // RunProgram gives it, without the change of line ends that Update makes, because it may be
    // the exact bytes of a secret.
    std::vector<std::string> arguments = {CORVANE_SEALED_REFERENCE, "open", file, keyFile};
    if (name) {
        arguments.insert(arguments.end(), {"--name", *name});
    }
    return RunProgram(CORVANE_TEST_PYTHON, arguments, folder, "");
}
#endif

// One update and the state it should leave. The arguments leave out -k and -t, which the loop adds
// for every row.
struct TUpdateCase {
    const char* label;
    // The part before the dot is also the unit name that the result has to carry.
    const char* file;
    std::vector<std::string> arguments;
    std::string input;
    std::optional<std::string> newKey; // CORVANE_NEW_KEY
    // In the order the file should hold them. There must be at least one, as the loop reads the
    // first without asking; an empty name there marks the file as a single message and so picks
    // the template and the checks.
    std::vector<TSecret> secrets;      // a single message: one, unnamed
    // Any file but "old.txt" means that the key was changed, and the loop then also checks that
    // the old key is refused.
    const char* keyFile;               // what opens the result
    std::uint32_t iterations;
};

// Every change and its combinations, each result opened by the reference:
// the names, kinds, order and values meant, under the key meant, with the
// cost meant, never under the salt or IV the file had.
TEST_F(CliUpdateTest, EveryChangeOpensInTheReferenceAsMeant)
{
    // What is left of new.txt after trimming.
    const std::string newValue = "new value \xC3\xA9";
    const std::string a = "alpha", b = "\0\x01 b\n"s, c = "\xFF\0c "s;
    // Some results follow from rules worth knowing. Names match without regard to letter case, so
    // "--remove a" takes out A, and giving "a" anew replaces A in its place under the new
    // spelling. New secrets go to the end: in "all at once" C is the first option given, yet it
    // stands after A.
    const std::vector<TUpdateCase> rows = {
        {"replace",
         "AppSecrets.pas",
         {"--secret", "A=new.txt"},
         "",
         {},
         {{"A", false, newValue}, {"B", true, b}},
         "old.txt",
         1000},
        {"add",
         "AppSecrets.pas",
         {"--secret-bytes", "C=c.bin"},
         "",
         {},
         {{"A", false, a}, {"B", true, b}, {"C", true, c}},
         "old.txt",
         1000},
        {"remove", "AppSecrets.pas", {"--remove", "a"}, "", {}, {{"B", true, b}}, "old.txt", 1000},
        {"kind change",
         "AppSecrets.pas",
         {"--secret", "B=new.txt"},
         "",
         {},
         {{"A", false, a}, {"B", false, newValue}},
         "old.txt",
         1000},
        {"name spelt anew",
         "AppSecrets.pas",
         {"--secret-bytes", "a=c.bin"},
         "",
         {},
         {{"a", true, c}, {"B", true, b}},
         "old.txt",
         1000},
        {"value from standard input",
         "AppSecrets.pas",
         {"--secret", "A=-"},
         "  piped\n",
         {},
         {{"A", false, "piped"}, {"B", true, b}},
         "old.txt",
         1000},
        {"rekey from a file",
         "AppSecrets.pas",
         {"--rekey", "--new-key", "new-key.txt"},
         "",
         {},
         {{"A", false, a}, {"B", true, b}},
         "new-key.txt",
         1000},
        {"rekey from the environment",
         "AppSecrets.pas",
         {"--rekey"},
         "",
         "new key",
         {{"A", false, a}, {"B", true, b}},
         "new-key.txt",
         1000},
        {"rekey from standard input",
         "AppSecrets.pas",
         {"--rekey", "--new-key", "-"},
         "new key\n",
         {},
         {{"A", false, a}, {"B", true, b}},
         "new-key.txt",
         1000},
        {"iterations",
         "AppSecrets.pas",
         {"--iterations", "1500"},
         "",
         {},
         {{"A", false, a}, {"B", true, b}},
         "old.txt",
         1500},
        {"all at once",
         "AppSecrets.pas",
         {"--secret", "C=new.txt", "--remove", "B", "--secret-bytes", "A=c.bin", "--rekey", "--new-key", "new-key.txt",
          "--iterations", "1200"},
         "",
         {},
         {{"A", true, c}, {"C", false, newValue}},
         "new-key.txt",
         1200},
        {"message", "Message.pas", {"-f", "new.txt"}, "", {}, {{"", false, newValue}}, "old.txt", 1000},
        {"message as bytes, rekeyed",
         "Message.pas",
         {"-f", "c.bin", "--binary", "--rekey", "--new-key", "new-key.txt"},
         "",
         {},
         {{"", true, c}},
         "new-key.txt",
         1000},
        {"message rekeyed alone", "Message.pas", {"--rekey"}, "", "new key", {{"", false, a}}, "new-key.txt", 1000},
    };
    for (const TUpdateCase& row : rows) {
        SCOPED_TRACE(row.label);
        // Written again for each row, since the row before may have changed the values, the key or
        // the cost. Each change is thus judged from the same start.
        WriteOriginals();
        const THeader before = HeaderOf(folder_ / row.file);
        // Taken after the originals are there and before the update, so any name that appears
        // later was left by the update itself.
        const std::vector<std::string> entries = FolderEntries();

        // The template has to fit what the file holds, and the expected result tells which it is.
        std::vector<std::string> arguments = {"-k", "old.txt", "-t",
                                              row.secrets[0].name.empty() ? "sealed-unit.dat" : "set.dat"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const TRun run = Update(row.file, arguments, row.input, row.newKey);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(FolderEntries(), entries) << "a file left beside the update";

        const THeader after = HeaderOf(folder_ / row.file);
        EXPECT_EQ(after.iterations, row.iterations);
        // This holds even where the key stays the same. Writing with -o keeps the salt of the file
        // already there, as test_cli_sets.cpp checks, but an update has to draw a new one.
        EXPECT_NE(Hex(after.salt), Hex(before.salt)) << "the old salt written again";
        EXPECT_NE(Hex(after.iv), Hex(before.iv)) << "the old IV written again";
        // The command gives no unit name, so the heading can only follow from the name of the
        // file: "AppSecrets.pas" must give "unit AppSecrets;".
        const std::string unitName = std::string(row.file).substr(0, std::string(row.file).find('.'));
        EXPECT_NE(ReadFile(folder_ / row.file).find("unit " + unitName + ";"), std::string::npos);

        if (row.secrets[0].name.empty()) {
            // Checked without the reference, so a message changed from text to bytes is noticed on
            // systems where the reference does not run.
            EXPECT_EQ(after.kind, row.secrets[0].bytes ? 'B' : 'T');
        }
#ifdef CORVANE_SEALED_REFERENCE
        const TRun listed = ReferenceOpen(folder_, row.file, row.keyFile);
        ASSERT_EQ(listed.status, 0) << listed.err;
        // For a single message the reference prints the message itself, and for a set a line for
        // each secret.
        if (row.secrets[0].name.empty()) {
            EXPECT_EQ(listed.out, row.secrets[0].value);
        } else {
            // Built up in the order of the row and compared as a whole, so a secret too many, a
            // wrong kind or a changed order fails as well as a wrong size. For "replace" it is "A
            // text 12", then "B bytes 5"; the sizes count bytes, not characters.
            std::string expected;
            for (const TSecret& secret : row.secrets) {
                expected +=
                    secret.name + (secret.bytes ? " bytes " : " text ") + std::to_string(secret.value.size()) + "\n";
                const TRun value = ReferenceOpen(folder_, row.file, row.keyFile, secret.name);
                EXPECT_EQ(value.out, secret.value) << secret.name;
            }
            EXPECT_EQ(listed.out, expected);
        }
        // The old key opens it no more once the key changed.
        if (std::string(row.keyFile) != "old.txt") {
            // The result opening under the new key does not show that the old one has stopped
            // working, so that is tried separately.
            const TRun old = ReferenceOpen(folder_, row.file, "old.txt");
            EXPECT_EQ(old.status, 1);
            EXPECT_EQ(old.err, "Wrong key.\n");
        }
#endif
    }
#ifndef CORVANE_SEALED_REFERENCE
    // Stands after the loop, so the checks that need no reference have run for every row by then.
    // GoogleTest still reports the test as failed if one of them failed.
    GTEST_SKIP() << "the Python reference, which opens the results, runs on the build system only";
#endif
}

// An update that must leave its file alone. The status is 2 for a usage error, 1 for a refusal or
// failure found later, and 0 where the content is already what was asked for; err is all of
// standard error, not a part of it.
struct TRefusal {
    const char* label;
    const char* file;
    std::vector<std::string> arguments;
    std::string input;
    int status;
    std::string err;
};

// Refusals, failures and updates to the same content: the file stays byte
// for byte and time for time what it was, and nothing is left beside it.
TEST_F(CliUpdateTest, RefusalsFailuresAndNoChangeLeaveTheFileAsItWas)
{
    // Once for all rows, unlike the test above: no row may change a file, so each finds what the
    // one before it found.
    WriteOriginals();
    WriteFile(folder_ / "classic.dat", "program $NOMBREPROGRAMA$;\nconst\n$MENSAJECIFRADO$\nend.\n");
    // A file in the older form, which the row for a classic file needs to exist, as it is refused
    // for what it holds.
    ASSERT_EQ(Run({"-o", "Classic", "-t", "classic.dat", "-k", "old.txt", "-m", "classic"}).status, 0);
    WriteFile(folder_ / "commented.dat", "unit $NOMBREPROGRAMA$;\n(* $MENSAJESELLADO$ *)\nend.\n");
    // Ends the messages of status 2 only.
    const std::string usage = "\nTry 'corvane-cli --help'.\n";
    // Several rows pair a valid change with one that is refused, such as a new A beside the
    // removal of a name that is missing, to show that no part of an update is carried out alone.
    // In the last three the input equals what is stored; "--rekey" with the key already in use
    // counts as no change too.
    const std::vector<TRefusal> rows = {
        {"wrong key", "AppSecrets.pas", {"-k", "other.txt", "--secret", "A=new.txt"}, "", 1, "Wrong key.\n"},
        // The new key is never asked for: standard input stays unread.
        {"wrong key before the new one",
         "Message.pas",
         {"-k", "other.txt", "--rekey", "--new-key", "-"},
         "x\n",
         1,
         "Wrong key.\n"},
        {"unknown name to remove",
         "AppSecrets.pas",
         {"-k", "old.txt", "--secret", "A=new.txt", "--remove", "Missing"},
         "",
         1,
         "corvane-cli: --remove: the set holds no secret \"Missing\"; nothing was changed\n"},
        {"every secret removed",
         "AppSecrets.pas",
         {"-k", "old.txt", "--remove", "A", "--remove", "b"},
         "",
         1,
         "corvane-cli: a set keeps at least one secret; nothing was changed\n"},
        {"a missing value file",
         "AppSecrets.pas",
         {"-k", "old.txt", "--secret", "A=absent.txt"},
         "",
         1,
         "corvane-cli: Cannot open file \"absent.txt\". " + corvane::test::FileNotFoundText() + ".\n"},
        {"an empty text",
         "AppSecrets.pas",
         {"-k", "old.txt", "--secret", "A=blank.txt"},
         "",
         1,
         "corvane-cli: nothing to encrypt: the secret A is empty\n"},
        {"an empty new key",
         "AppSecrets.pas",
         {"-k", "old.txt", "--rekey", "--new-key", "blank.txt"},
         "",
         1,
         "corvane-cli: nothing to encrypt under: the new key is empty\n"},
        {"a message for a set",
         "AppSecrets.pas",
         {"-k", "old.txt", "-f", "new.txt"},
         "",
         1,
         "corvane-cli: \"AppSecrets.pas\" holds a set of secrets: -f and --binary change a single message\n"},
        {"a secret for a message",
         "Message.pas",
         {"-k", "old.txt", "--secret", "A=new.txt"},
         "",
         1,
         "corvane-cli: \"Message.pas\" holds a single message: --secret, --secret-bytes, --remove and --like "
         "change a set\n"},
        {"a classic file",
         "Classic.pas",
         {"-k", "old.txt", "-f", "new.txt"},
         "",
         1,
         "corvane-cli: \"Classic.pas\" is a classic file, which has no check that tells a wrong key: --update "
         "changes only sealed files; write it again with -o\n"},
        {"nothing to change",
         "AppSecrets.pas",
         {"-k", "old.txt"},
         "",
         2,
         "corvane-cli: --update needs something to change: --secret, --secret-bytes, --remove, -f, --rekey or "
         "--iterations" +
             usage},
        {"changed and removed",
         "AppSecrets.pas",
         {"-k", "old.txt", "--secret", "A=new.txt", "--remove", "a"},
         "",
         2,
         "corvane-cli: the secret \"A\" is both changed and removed" + usage},
        {"a new key without --rekey",
         "AppSecrets.pas",
         {"-k", "old.txt", "--new-key", "new-key.txt"},
         "",
         2,
         "corvane-cli: --new-key goes with --rekey" + usage},
        {"two from standard input",
         "AppSecrets.pas",
         {"-k", "-", "--secret", "A=-"},
         "",
         2,
         "corvane-cli: at most one of the key, the new key, the message and the secrets can come from standard "
         "input" +
             usage},
        {"-o",
         "AppSecrets.pas",
         {"-k", "old.txt", "-o", "X", "--secret", "A=new.txt"},
         "",
         2,
         "corvane-cli: --update excludes -o, --declaration, --unit, -m and --sealed" + usage},
        // Constants the reader finds none of, in a comment: the check of
        // the new content fails, and the old stays.
        {"a new content that does not read back",
         "Message.pas",
         {"-k", "old.txt", "-t", "commented.dat", "-f", "new.txt"},
         "",
         1,
         "corvane-cli: the new content did not read back as written, so \"Message.pas\" is left as it was\n"},
        // The same content, key and cost: nothing to write.
        {"the same value", "AppSecrets.pas", {"-k", "old.txt", "--secret", "A=alpha.txt"}, "", 0, ""},
        {"the same bytes and key",
         "AppSecrets.pas",
         {"-k", "old.txt", "--secret-bytes", "B=b.bin", "--rekey", "--new-key", "old.txt"},
         "",
         0,
         ""},
        {"the same cost", "Message.pas", {"-k", "old.txt", "--iterations", "1000", "-f", "alpha.txt"}, "", 0, ""},
    };
    for (const TRefusal& row : rows) {
        SCOPED_TRACE(row.label);
        const fs::path file = folder_ / row.file;
        // Set back by an hour, so that a file written again with equal bytes is still noticed.
        // Without this the new time could be too close to the old one to tell them apart.
        const auto past = fs::last_write_time(file) - std::chrono::hours(1);
        fs::last_write_time(file, past);
        const std::string before = ReadFile(file);
        const std::vector<std::string> entries = FolderEntries();

        std::vector<std::string> arguments = row.arguments;
        // A row that tests a template brings its own -t, which must not be given a second time.
        // The others get the one that fits their file.
        if (std::find(arguments.begin(), arguments.end(), "-t") == arguments.end()) {
            // The name is made a std::string first, since comparing two character pointers would
            // compare addresses and not the text.
            arguments.insert(arguments.end(),
                             {"-t", std::string(row.file) == "Message.pas" ? "sealed-unit.dat" : "set.dat"});
        }
        const TRun run = Update(row.file, arguments, row.input);
        EXPECT_EQ(run.status, row.status);
        // The warning that comes with a file written at this low cost. If it is all that a run
        // said, the failure below adds "written", which tells that the update went through where
        // it should have stopped. It also fails the rows of status 0, which expect no output.
        const std::string cheap =
            "corvane-cli: warning: 1000 iterations make a guessed key cheap to try; 600000 is "
            "the default\n";
        EXPECT_EQ(run.err, row.err) << (run.err == cheap ? "written" : "");
        EXPECT_EQ(ReadFile(file), before);
        EXPECT_EQ(fs::last_write_time(file), past);
        EXPECT_EQ(FolderEntries(), entries);
    }
}

// --like: a result with the names, kinds and order of another
// environment's unit, whose key is not needed; any other is refused with
// its differences, unwritten.
TEST_F(CliUpdateTest, LikeHoldsTheResultToAnotherUnitsRecord)
{
    // Two folders, so that both environments can have a unit of the same name.
    fs::create_directories(folder_ / "dev");
    fs::create_directories(folder_ / "prod");
    // Writes AppSecrets.pas into the folder where, with --like only if one is given. The key is
    // whatever old.txt holds at the time of the call, which is how the two units come to have
    // different keys.
    const auto write = [&](const std::string& where, std::vector<std::string> secrets, const std::string& like = "") {
        std::vector<std::string> arguments = {"-o",      where + "/AppSecrets", "-t",  "set.dat", "-k",
                                              "old.txt", "--iterations",        "1000"};
        if (!like.empty()) {
            arguments.insert(arguments.end(), {"--like", like});
        }
        arguments.insert(arguments.end(), secrets.begin(), secrets.end());
        return Run(arguments);
    };
    ASSERT_EQ(write("dev", {"--secret", "A=alpha.txt", "--secret-bytes", "B=b.bin"}).status, 0);

    // Written under another key, like dev's.
    WriteFile(folder_ / "old.txt", "the prod key");
    // The values differ from those in dev and the key does too; names, kinds and order are all
    // that is compared.
    const TRun like = write("prod", {"--secret", "A=new.txt", "--secret-bytes", "B=c.bin"}, "dev/AppSecrets.pas");
    EXPECT_EQ(like.status, 0) << like.err;
    // Differs in both places, and the message lists both, counted from 1: first the kind alone,
    // then name and kind together.
    const TRun unlike = write("prod", {"--secret-bytes", "A=c.bin", "--secret", "C=new.txt"}, "dev/AppSecrets.pas");
    EXPECT_EQ(unlike.status, 1);
    EXPECT_EQ(unlike.err,
              "corvane-cli: the secrets are not like those of \"dev/AppSecrets.pas\" (names, kinds and "
              "order): 1: A (bytes) where it has A (text); 2: C (text) where it has B (bytes); nothing "
              "was written\n");

    // The content from the first write to prod, as the second was refused.
    const std::string before = ReadFile(folder_ / "prod" / "AppSecrets.pas");
    // D is new and so goes to the end, as the third secret, where the unit in dev has none.
    const TRun added = Update("prod/AppSecrets.pas", {"-k", "old.txt", "-t", "set.dat", "--like", "dev/AppSecrets.pas",
                                                      "--secret", "D=new.txt"});
    EXPECT_EQ(added.status, 1);
    EXPECT_EQ(added.err,
              "corvane-cli: the secrets are not like those of \"dev/AppSecrets.pas\" (names, kinds and "
              "order): 3: D (text) where it has nothing; nothing was written\n");
    EXPECT_EQ(ReadFile(folder_ / "prod" / "AppSecrets.pas"), before);
    // The same command with a value for A in place of the added D. That it succeeds shows that the
    // refusal above came from the record and not from the key or the template.
    const TRun changed = Update("prod/AppSecrets.pas", {"-k", "old.txt", "-t", "set.dat", "--like",
                                                        "dev/AppSecrets.pas", "--secret", "A=alpha.txt"});
    EXPECT_EQ(changed.status, 0) << changed.err;
    EXPECT_NE(ReadFile(folder_ / "prod" / "AppSecrets.pas"), before);

    // A template has placeholders where a unit has its fields, so there is nothing to compare
    // with.
    const TRun notASet = Update("prod/AppSecrets.pas", {"-k", "old.txt", "--like", "set.dat", "--remove", "A"});
    EXPECT_EQ(notASet.status, 1);
    EXPECT_EQ(notASet.err, "corvane-cli: \"set.dat\" holds no record of a set of secrets.\n");
}

// Without -t, the template shipped beside corvane-cli for what the file
// holds: a set's unit, a single message's unit or program.
TEST_F(CliUpdateTest, WithoutATemplateTheShippedOneOfTheFilesKind)
{
    // For each kind of file: the options that write it, its name, the change to make, and the
    // heading the result must have. The last row also turns a text into bytes, and the file has to
    // stay a program.
    const struct {
        std::vector<std::string> write;
        const char* file;
        std::vector<std::string> update;
        const char* heading;
    } rows[] = {
        {{"--unit", "-o", "Secrets", "--secret", "A=alpha.txt"},
         "Secrets.pas",
         {"--secret", "A=new.txt"},
         "unit Secrets;"},
        {{"--sealed", "--unit", "-o", "Text", "-f", "alpha.txt"}, "Text.pas", {"-f", "new.txt"}, "unit Text;"},
        {{"--sealed", "-o", "Demo", "-f", "alpha.txt"}, "Demo.pas", {"-f", "c.bin", "--binary"}, "program Demo;"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        std::vector<std::string> write = {"-k", "old.txt", "--iterations", "1000"};
        write.insert(write.end(), row.write.begin(), row.write.end());
        ASSERT_EQ(Run(write).status, 0);
        std::vector<std::string> update = {"-k", "old.txt"};
        update.insert(update.end(), row.update.begin(), row.update.end());
        // No -t in either run, so both depend on the shipped templates.
        const TRun run = Update(row.file, update);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string written = ReadFile(folder_ / row.file);
        // The line feed in front makes the heading count only at the start of a line, not where a
        // comment mentions it. A failure prints the first 2000 characters at most.
        EXPECT_NE(written.find(std::string("\n") + row.heading), std::string::npos) << written.substr(0, 2000);
        EXPECT_NE(written, "") << "nothing written";
    }
}

// The options of an update given without --update are usage errors.
TEST_F(CliUpdateTest, UpdateOptionsWithoutUpdateAreUsageErrors)
{
    // No X.pas exists, yet the rows with --open and --update expect a usage error and not a file
    // that cannot be opened: the options are checked before any file is touched. In the last row
    // "A" and "a" count as one name.
    const struct {
        std::vector<std::string> arguments;
        std::string said;
    } rows[] = {
        {{"-o", "X", "--secret", "A=alpha.txt", "--remove", "B"}, "--remove goes with --update only"},
        {{"-o", "X", "-m", "x", "--rekey"}, "--rekey goes with --update only"},
        {{"-o", "X", "-m", "x", "--new-key", "new-key.txt"}, "--new-key goes with --update only"},
        {{"-o", "X", "-m", "x", "--like", "Y.pas"}, "--like goes with --update or with --secret and -o"},
        {{"--open", "X.pas", "--rekey"}, "--open takes only -k"},
        {{"--update", "X.pas", "--unit", "--rekey"}, "--update excludes -o, --declaration, --unit, -m and --sealed"},
        {{"--update", "X.pas", "-f", "alpha.txt", "--remove", "A"},
         "-f changes a single message; --secret, --secret-bytes, --remove and --like change a set"},
        {{"--update", "X.pas", "--binary", "--rekey"}, "--binary seals a file's bytes: give the message with -f"},
        {{"--update", "X.pas", "--remove", "A", "--remove", "a"}, "--remove a given twice"},
    };
    for (const auto& row : rows) {
        const TRun run = Run(row.arguments);
        EXPECT_EQ(run.status, 2) << row.said;
        EXPECT_EQ(run.err, "corvane-cli: " + row.said + "\nTry 'corvane-cli --help'.\n");
        // This is the file that the rows with "-o X" would have made.
        EXPECT_FALSE(fs::exists(folder_ / "X.pas")) << row.said;
    }
}

// A full disk: the old file whole, no temporary file left.
// A full set takes no new secret: the count is known only once the file is
// open, after the options were checked.
TEST_F(CliUpdateTest, AFullSetTakesNoNewSecretAndIsLeftAsItWas)
{
    // Exactly the 1000 secrets a set may hold. The names are kept short, S0 to S999, so that each
    // option with its value and the spaces takes at most 26 characters, some 26,000 in all, within
    // the 32,767 of a Windows command line.
    std::vector<std::string> write = {"-o", "Full", "-t", "set.dat", "-k", "old.txt", "--iterations", "1000"};
    for (int i = 0; i < 1000; ++i) {
        write.insert(write.end(), {"--secret-bytes", "S" + std::to_string(i) + "=b.bin"});
    }
    const TRun full = Run(write);
    ASSERT_EQ(full.status, 0) << full.err;
    const std::string before = ReadFile(folder_ / "Full.pas");

    // Nothing is wrong with the option itself; the one secret it adds makes 1001, which shows only
    // when the file has been read. Hence status 1 and not 2.
    const TRun more = Update("Full.pas", {"-k", "old.txt", "--secret", "Extra=alpha.txt"});
    EXPECT_EQ(more.status, 1);
    EXPECT_EQ(more.err, "corvane-cli: The secrets are more than 1000.\n");
    EXPECT_EQ(ReadFile(folder_ / "Full.pas"), before);
}

TEST_F(CliUpdateTest, AFullDiskLeavesTheOldFile)
{
    const corvane::test::TFullDisk disk(folder_);
    if (!disk.Available()) {
        GTEST_SKIP() << disk.SkipReason();
    }
    // Blank space before the set's template makes the new content larger than the disk can take.
    // The template lies in the scratch folder and not on that disk, so reading it does not fail.
    WriteFile(folder_ / "big.dat", std::string(corvane::test::MoreThanAFullDiskTakes, ' ') + "\n" + SetTemplate);
    const std::string file = (disk.Folder() / "AppSecrets.pas").string();
    ASSERT_EQ(
        Run({"-o", file, "-t", "set.dat", "-k", "old.txt", "--iterations", "1000", "--secret", "A=alpha.txt"}).status,
        0);
    const std::string before = ReadFile(file);
    TRun full;
    {
        // Held until the end of this block, so the update runs while the disk is full and the
        // checks come afterwards.
        [[maybe_unused]] const auto filled = disk.Fill();
        full = Update(file, {"-k", "old.txt", "-t", "big.dat", "--secret", "A=new.txt"});
    }
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "corvane-cli: Stream write error.\n");
    EXPECT_EQ(ReadFile(file), before);
    // A new content that was begun and could not be finished must not stay behind under another
    // name.
    EXPECT_EQ(corvane::test::FolderEntries(disk.Folder()), std::vector<std::string>{"AppSecrets.pas"});
}

#ifndef _WIN32
// A folder that takes no new name, around a file its user may write: a
// fresh write would rewrite the file in place, an update must not, as it
// could not check the new content before it replaced the old.
TEST_F(CliUpdateTest, AFolderThatTakesNoNewNameIsRefused)
{
    WriteOriginals();
    // The scratch folder open to all for the run's own files; the unit in a
    // folder of root's.
    const fs::path locked = folder_ / "locked";
    // With mode 0755 others may enter the folder but not add names to it, while 0666 lets them
    // write the file inside. The file could thus be overwritten in place but not replaced by a new
    // one.
    fs::create_directory(locked);
    fs::copy_file(folder_ / "AppSecrets.pas", locked / "AppSecrets.pas");
    ::chmod(folder_.c_str(), 0777);
    ::chmod(locked.c_str(), 0755);
    ::chmod((locked / "AppSecrets.pas").c_str(), 0666);
    // Left by the runs of WriteOriginals and owned by the present user. The child runs as another
    // user and could not write to them, but it can make its own in the open folder. A name that is
    // absent is no error for fs::remove.
    for (const char* name : {".stdin", ".stdout", ".stderr"}) {
        fs::remove(folder_ / name);
    }
    const std::string before = ReadFile(locked / "AppSecrets.pas");
    const corvane::test::TChildRun child = corvane::test::RunInChild(
        corvane::test::TRunAs::Unprivileged,
        [&] {
            const TRun run =
                Update("locked/AppSecrets.pas", {"-k", "old.txt", "-t", "set.dat", "--secret", "A=new.txt"});
            const std::string expected = "corvane-cli: Cannot create file \"locked/AppSecrets.pas\". " +
                                         corvane::test::AccessDeniedText() + ".\n";
            // Throws instead of using EXPECT, because a failure noted by GoogleTest in the child
            // process would not reach the parent. The text of the exception is what comes back in
            // child.failure.
            if (run.status != 1 || run.err != expected) {
                throw std::runtime_error("status " + std::to_string(run.status) + ", expected 1; said: " + run.err +
                                         "expected: " + expected);
            }
        },
        20);
    // Not having run at all is a reason to skip, while having run and thrown is a failure. The two
    // are kept apart here and in the check that follows.
    if (!child.ran) {
        GTEST_SKIP() << child.failure;
    }
    EXPECT_EQ(child.failure, "");
    EXPECT_EQ(ReadFile(locked / "AppSecrets.pas"), before);
    EXPECT_EQ(corvane::test::FolderEntries(locked), std::vector<std::string>{"AppSecrets.pas"});
}
#endif

} // namespace
