// SPDX-License-Identifier: MIT
// Generated files read back: what the generator writes opens to the
// message, every kind of damage is told in one line, and no input, however
// mangled, does more than return or throw TCorvaneError, in linear time.
#include "CorvaneError.h"
#include "ClassicFormat.h"
#include "CliTexts.h"
#include "Formats.h"
#include "PascalReader.h"
#include "SealedFormat.h"
#include "SetFormat.h"
#include "SourceGenerator.h"
#include "TestEngines.h"
#include "TestFailure.h"
#include "TestHex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace corvane {
namespace {

using namespace std::string_literals;

// Few iterations, so that thousands of openings stay quick; the count is
// the header's, whatever it is.
constexpr std::uint32_t TestIterations = 3;

TOpenedSource Open(std::string_view file, std::string_view key, std::string_view displayName,
                   std::uint32_t maxIterations = MaxOpenedIterations)
{
    return OpenGeneratedBytes(
        file, displayName, [key] { return TUserText::Typed(platform::TSecretString(key)); }, maxIterations,
        test::FastestEngines());
}

// A program around the declaration whose remarks and strings name the
// constants as a declaration would, which the reader must not take for one.
std::string AroundDeclaration(std::string_view declaration)
{
    return "{ T: array[0..0] of TAESState = (((1,2,3,4)));  SealHeader: array[0..0] of Byte = (1); }\r\n"
           "program Demo;\r\n"
           "(* SealIV: array[0..0] of Byte = (1); *)\r\n"
           "// SealTag: array[0..0] of Byte = (1);\r\n"
           "const\r\n"
           "  Remark = 'T: array[0..0] of Byte = (1);';\r\n"
           "  " +
           std::string(declaration) +
           "\r\n"
           "var\r\n"
           "  I: Integer;\r\n"
           "begin\r\n"
           "  for I := 0 to High(T) do Write(T[I][0][0]);\r\n"
           "end.\r\n";
}

// The declaration as the core call writes it for corvane-cli --declaration.
std::string Declaration(const std::string& message, const std::string& key, bool sealed, bool binary = false,
                        std::string lineBreak = "\r\n")
{
    std::string text;
    TStringSink sink(text);
    TGenerationRequest request;
    request.payload = TUserText::Typed(platform::TSecretString(message));
    request.key = [key] { return TUserText::Typed(platform::TSecretString(key)); };
    request.output = TDeclarationOutput{&sink, std::move(lineBreak)};
    if (sealed) {
        auto options = std::make_shared<TSealedOptions>();
        options->binary = binary;
        options->iterations = TestIterations;
        request.format = &SealedFormat();
        request.options = options;
    }
    // A fixed salt and IV keep the files, and so the line numbers below,
    // the same on every run.
    request.randomBytes = [](std::span<std::uint8_t> bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
        }
    };
    EXPECT_EQ(GenerateSource(request, test::FastestEngines()).status, TGenerationStatus::Written);
    return text;
}

std::string ClassicFile(const std::string& message = "Hola, mundo: a message of more than one block",
                        const std::string& key = "clave")
{
    return AroundDeclaration(Declaration(message, key, false));
}

std::string SealedFile(const std::string& message = "Hola, mundo: \xC3\xB1 and more than one block",
                       const std::string& key = "clave \xE2\x82\xAC", bool binary = false)
{
    return AroundDeclaration(Declaration(message, key, true, binary));
}

// The reader's refusals in the words corvane-cli gives them, the words a
// user reads; any other failure by its facts.
std::string Told(const std::function<void()>& action)
{
    try {
        action();
    } catch (const TCorvaneError& error) {
        const TFailureKind kind = error.Failure().kind;
        return kind == TFailureKind::NotOurs || kind == TFailureKind::Unopenable ? cli::FailureText(error.Failure())
                                                                                 : test::DescribeFailure(error);
    }
    return "(no failure)";
}

std::string FailureOf(std::string_view file, std::string_view key = "clave")
{
    return Told([&] { Open(file, key, "Demo.pas"); });
}

// A file's text handed to the reader a few bytes at a time, as a file on
// disk is in pieces: what is read must not depend on where the pieces end.
// `text` may change while it is read.
class TPiecewiseText final : public TSourceText {
public:
    TPiecewiseText(std::string_view initial, std::size_t piece) : text(initial), FPiece(piece) {}
    std::uint64_t Size() const override { return text.size(); }
    void ReadAt(std::uint64_t offset, std::span<char> buffer) const override
    {
        std::copy_n(text.data() + offset, buffer.size(), buffer.data());
    }
    std::size_t PieceSize() const noexcept override { return FPiece; }

    std::string text;

private:
    std::size_t FPiece;
};

// What a file opens to under a trimmed key, read in pieces of pieceSize
// bytes: its kind and bytes, its secrets, a wrong key, or the failure.
std::string Outcome(std::string_view file, std::string_view key, std::size_t pieceSize,
                    std::uint32_t maxIterations = MaxOpenedIterations)
{
    std::string outcome;
    const std::string failure = Told([&] {
        const TReadSource source =
            ReadGeneratedSource(std::make_unique<const TPiecewiseText>(file, pieceSize), "Demo.pas", maxIterations);
        const TOpenedSource opened = source.declaration->Open(key, test::FastestEngines());
        outcome = opened.keyMatched ? "opened " : "wrong key ";
        outcome += static_cast<char>(opened.kind) + (" " + test::ToHex(opened.message));
        for (const TNamedSecret& secret : opened.secrets) {
            outcome += " " + secret.name + "=" + test::ToHex(secret.value);
        }
    });
    return failure == "(no failure)" ? outcome : failure;
}

TEST(SourceReaderTest, ClassicFilesOpenToTheMessageWhateverTheirLineBreaks)
{
    // Block-sized messages have no filling to drop; the others lose exactly
    // their zero filling.
    const std::vector<std::string> messages = {"H", "exactly 16 bytes", "seventeen bytes!!", std::string(100, 'm'),
                                               "line one\r\nline two"};
    for (const std::string& message : messages) {
        for (const std::string lineBreak : {"\r\n", "\n", "\r"}) {
            const std::string file = AroundDeclaration(Declaration(message, " clave\t", false, false, lineBreak));
            const TOpenedSource opened = Open(file, "\x01 clave \r\n", "Demo.pas");
            EXPECT_EQ(opened.format, &ClassicFormat());
            EXPECT_TRUE(opened.keyMatched);
            EXPECT_EQ(test::ToHex(opened.message), test::ToHex(message))
                << message << ", line break " << test::ToHex(lineBreak);
        }
    }
}

TEST(SourceReaderTest, SealedFilesOpenToTheExactPayloadAndItsKind)
{
    const std::string text = "Hola, mundo: \xC3\xB1";
    TOpenedSource opened = Open(SealedFile(text), " clave \xE2\x82\xAC\r\n", "Demo.pas");
    EXPECT_EQ(opened.format, &SealedFormat());
    EXPECT_TRUE(opened.keyMatched);
    EXPECT_EQ(opened.kind, TSealedKind::Text);
    EXPECT_EQ(test::ToHex(opened.message), test::ToHex(text));

    // Bytes end in zeros and blanks that a classic file would lose.
    const std::string bytes = "\0\x01 bytes\r\n\0\0"s;
    opened = Open(SealedFile(bytes, "clave", true), "clave", "Demo.pas");
    EXPECT_TRUE(opened.keyMatched);
    EXPECT_EQ(opened.kind, TSealedKind::Binary);
    EXPECT_EQ(test::ToHex(opened.message), test::ToHex(bytes));
}

TEST(SourceReaderTest, AWrongKeyGivesOtherBytesOrIsRefusedWhenSealed)
{
    const std::string message = "Hola, mundo: a message of more than one block";
    const TOpenedSource classic = Open(ClassicFile(message, "clave"), "clave2", "Demo.pas");
    EXPECT_EQ(classic.format, &ClassicFormat());
    EXPECT_TRUE(classic.keyMatched);
    EXPECT_NE(test::ToHex(classic.message), test::ToHex(message));

    const TOpenedSource sealed = Open(SealedFile(message, "clave"), "Clave", "Demo.pas");
    EXPECT_EQ(sealed.format, &SealedFormat());
    EXPECT_FALSE(sealed.keyMatched);
    EXPECT_EQ(sealed.message, "");
}

// Where the declaration begins: past the remarks and the string that name
// the constants too.
std::size_t DeclarationStart(const std::string& text)
{
    return text.find('\n', text.find("Remark = "));
}

// The file with the first match of `from` in the declaration replaced by `to`.
std::string Replaced(std::string text, std::string_view from, std::string_view to)
{
    const std::size_t at = text.find(from, DeclarationStart(text));
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Where the n-th number (from 0) of the constant `name` stands, and its length.
std::pair<std::size_t, std::size_t> NumberPlace(const std::string& text, std::string_view name, std::size_t n)
{
    std::size_t at = text.find(std::string(name) + ": array", DeclarationStart(text));
    at = text.find('=', at);
    for (std::size_t k = 0;; ++k) {
        at = text.find_first_of("0123456789", at);
        const std::size_t end = text.find_first_not_of("0123456789", at);
        if (k == n) {
            return {at, end - at};
        }
        at = end;
    }
}

std::string NumberReplaced(std::string text, std::string_view name, std::size_t n, std::string_view to)
{
    const auto [at, length] = NumberPlace(text, name, n);
    return text.replace(at, length, to);
}

// The file with the lowest bit of one byte of a constant flipped.
std::string BitFlipped(const std::string& text, std::string_view name, std::size_t n)
{
    const auto [at, length] = NumberPlace(text, name, n);
    const unsigned value = static_cast<unsigned>(std::stoul(text.substr(at, length)));
    return NumberReplaced(text, name, n, std::to_string(value ^ 1));
}

// Cut just before the first `what` in the declaration.
std::string CutBefore(const std::string& text, std::string_view what)
{
    return text.substr(0, text.find(what, DeclarationStart(text)));
}

// The declaration with blanks and line breaks around its punctuation and
// its numbers of one and two digits written with three.
std::string Respaced(const std::string& file)
{
    const std::size_t start = DeclarationStart(file);
    std::string text = file.substr(0, start);
    for (std::size_t at = start; at < file.size();) {
        const std::size_t run = file.find_first_not_of("0123456789", at) - at;
        if (run > 0) {
            text += std::string(3 - std::min<std::size_t>(run, 3), '0') + file.substr(at, run);
            at += run;
        } else if (std::string_view("()[]=:,;").find(file[at]) != std::string_view::npos) {
            text += " \t"s + file[at++] + "\r\n ";
        } else {
            text += file[at++];
        }
    }
    return text;
}

TEST(SourceReaderTest, BlanksBetweenTokensAndLeadingZerosReadTheSame)
{
    const std::string message = "Hola, mundo: \xC3\xB1";
    const std::string key = "clave \xE2\x82\xAC";
    TOpenedSource opened = Open(Respaced(SealedFile(message, key)), key, "Demo.pas");
    EXPECT_TRUE(opened.keyMatched);
    EXPECT_EQ(test::ToHex(opened.message), test::ToHex(message));

    opened = Open(Respaced(ClassicFile("Hola", "clave")), "clave", "Demo.pas");
    EXPECT_EQ(test::ToHex(opened.message), test::ToHex("Hola"s));
}

TEST(SourceReaderTest, DamageIsToldInOneLineSayingWhatAndWhere)
{
    const std::string classic = ClassicFile();
    const std::string sealed = SealedFile();
    const std::string foreign = "\"Demo.pas\" is not a file Corvane wrote: ";
    const std::string unopened = "\"Demo.pas\" cannot be opened: ";
    // The declaration starts on line 7: the classic T's blocks on lines 8 to
    // 10; SealIV and SealTag on lines 8 and 9.
    const struct {
        const char* what;
        std::string file;
        std::string failure;
    } cases[] = {
        {"a Pascal program", "program Hola;\r\nbegin\r\n  WriteLn('T: array');\r\nend.\r\n", foreign + "no constant T"},
        {"nothing", "", foreign + "no constant T"},
        {"a sealed file without its tag", Replaced(sealed, "SealTag:", "SealTog:"), foreign + "no constant SealTag"},
        {"a sealed file without its header", Replaced(sealed, "SealHeader:", "SealHeaders:"),
         foreign + "no constant SealHeader"},
        {"a sealed file without T", Replaced(sealed, "T: array", "U: array"), foreign + "no constant T"},
        {"a number over 255", NumberReplaced(sealed, "SealTag", 5, "256"),
         foreign + "a number over 255 in SealTag, line 9"},
        {"a number over 255 in T", NumberReplaced(classic, "T", 17, "256"), foreign + "a number over 255 in T, line 9"},
        {"a number of four digits", NumberReplaced(classic, "T", 17, "0255"),
         foreign + "a number of more than 3 digits in T, line 9"},
        {"T cut in a line", CutBefore(classic, "),("), foreign + "the constant T is cut short"},
        {"T cut before its \");\"", CutBefore(classic, ");"), foreign + "the constant T is cut short"},
        {"T cut after its name", CutBefore(classic, ": array"), foreign + "no constant T"},
        {"T cut after its colon", CutBefore(classic, " array"), foreign + "the constant T is cut short"},
        {"too few numbers", Replaced(sealed, "SealIV: array[0..15]", "SealIV: array[0..16]"),
         foreign + "SealIV holds 16 numbers, not 17"},
        {"an IV of another size",
         NumberReplaced(Replaced(sealed, "SealIV: array[0..15]", "SealIV: array[0..14]"), "SealIV", 14,
                        "1);X:array[0..0]of Byte=(1"),
         foreign + "SealIV holds 15 numbers, not 16"},
        {"too many numbers", NumberReplaced(sealed, "SealTag", 31, "1,2"),
         foreign + "SealTag holds 33 numbers, not 32"},
        {"a block too few", Replaced(classic, "T: array[0..2]", "T: array[0..3]"), foreign + "T holds 3 blocks, not 4"},
        // More elements than declared, and declared so: the sizes are the
        // format's, not the declaration's.
        {"a block more than declared", Replaced(classic, "T: array[0..2]", "T: array[0..1]"),
         foreign + "T holds 3 blocks, not 2"},
        {"an IV of 17 numbers, declared so",
         NumberReplaced(Replaced(sealed, "SealIV: array[0..15]", "SealIV: array[0..16]"), "SealIV", 15, "1,2"),
         foreign + "SealIV holds 17 numbers, not 16"},
        {"a tag of 33 numbers, declared so",
         NumberReplaced(Replaced(sealed, "SealTag: array[0..31]", "SealTag: array[0..32]"), "SealTag", 31, "1,2"),
         foreign + "SealTag holds 33 numbers, not 32"},
        {"a group of five", NumberReplaced(classic, "T", 3, "1,2"),
         foreign + "T has \",\" where \")\" belongs, line 8"},
        {"a bound that is no number", Replaced(classic, "T: array[0..2]", "T: array[0..N]"),
         foreign + "the bound of T is not a number, line 7"},
        {"a bound of eleven digits", Replaced(classic, "T: array[0..2]", "T: array[0..00000000002]"),
         foreign + "the bound of T has more than 10 digits, line 7"},
        {"another type", Replaced(classic, "of TAESState", "of Byte"),
         foreign + "T has \"B\" where \"TAESState\" belongs, line 7"},
        {"another lower bound", Replaced(sealed, "SealIV: array[0..", "SealIV: array[01.."),
         foreign + "the lower bound of SealIV is not 0, line 8"},
        {"a lower bound that is no number", Replaced(sealed, "SealIV: array[0..", "SealIV: array[..0.."),
         foreign + "the lower bound of SealIV is not a number, line 8"},
        {"a control byte", Replaced(classic, "T: array[0..2] of", "T: array[0..2]\x01of"),
         foreign + "T has byte 0x01 where \"of\" belongs, line 7"},
        {"a header of a later version", NumberReplaced(sealed, "SealHeader", 3, "50"),
         unopened + "its sealed header is of a later version"},
        {"a later version of another size",
         NumberReplaced(NumberReplaced(Replaced(sealed, "SealHeader: array[0..24]", "SealHeader: array[0..25]"),
                                       "SealHeader", 24, "1,2"),
                        "SealHeader", 3, "57"),
         unopened + "its sealed header is of a later version"},
        {"an endless iteration count", NumberReplaced(sealed, "SealHeader", 5, "255"),
         "[kind 2] \"Demo.pas\" 4278190083 50000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FailureOf(c.file, "clave \xE2\x82\xAC"), c.failure) << c.what;
        // The same where the reader sees the file five bytes at a time.
        EXPECT_EQ(Outcome(c.file, "clave \xE2\x82\xAC", 5), c.failure) << c.what << ", in pieces";
    }
}

// Files of many pieces (a piece of ciphertext is 4096 blocks) open to the
// same bytes whether the message is held or handed out as it is
// decrypted, and a set's values to the bytes sealed.
TEST(SourceReaderTest, LargeFilesOpenToTheSameBytesHeldOrHandedOut)
{
    std::string message(3 * 65536 + 21, '\0');
    for (std::size_t i = 0; i < message.size(); ++i) {
        message[i] = static_cast<char>('!' + (i * 7 + i / 65536) % 90);
    }
    std::string set;
    {
        TStringSink sink(set);
        TGenerationRequest request;
        request.payload = std::vector<TSecretRequest>{
            {"Big", TPayloadKind::Binary, TUserText::Typed(platform::TSecretString(message))},
            {"Small", TPayloadKind::Text, TUserText::Typed(platform::TSecretString("tiny"))}};
        request.key = [] { return TUserText::Typed(platform::TSecretString("clave")); };
        request.output = TDeclarationOutput{&sink, "\r\n"};
        auto options = std::make_shared<TSetOptions>();
        options->iterations = TestIterations;
        request.format = &SetFormat();
        request.options = options;
        ASSERT_EQ(GenerateSource(request, test::FastestEngines()).status, TGenerationStatus::Written);
    }
    const struct {
        const char* what;
        std::string file;
        TPayloadKind kind;
    } cases[] = {
        {"classic", ClassicFile(message, "clave"), TPayloadKind::Text},
        {"sealed bytes", SealedFile(message, "clave", true), TPayloadKind::Binary},
    };
    for (const auto& c : cases) {
        const TReadSource source = ReadGeneratedSource(c.file, "Demo.pas", MaxOpenedIterations);
        std::string handedOut;
        TStringSink sink(handedOut);
        std::size_t asked = 0;
        const TOpenedSource opened =
            source.declaration->Open("clave", test::FastestEngines(), [&](const TOpenedSource& head) {
                ++asked;
                EXPECT_EQ(head.kind, c.kind) << c.what;
                return &sink;
            });
        EXPECT_EQ(asked, 1u) << c.what;
        EXPECT_TRUE(opened.message.empty()) << c.what;
        EXPECT_TRUE(handedOut == message) << c.what << ": " << handedOut.size() << " bytes, not " << message.size();
        // Not printed: two hundred kilobytes of hexadecimal tell nothing.
        EXPECT_TRUE(Outcome(c.file, "clave", 1000) ==
                    "opened " + std::string(1, static_cast<char>(c.kind)) + " " + test::ToHex(message))
            << c.what << ", in pieces of 1000 bytes";
    }
    EXPECT_TRUE(Outcome(set, "clave", 1000) ==
                "opened S  Big=" + test::ToHex(message) + " Small=" + test::ToHex(std::string("tiny")))
        << "the set";
}

// A file changed between the reading that checks its tag and the one that
// decrypts it is refused, once its last block is read, never taken for the
// file that was checked.
TEST(SourceReaderTest, AFileChangedWhileItIsOpenedIsRefused)
{
    const std::string file = SealedFile(std::string(70000, 'x'), "clave", true);
    auto text = std::make_unique<TPiecewiseText>(file, 4096);
    TPiecewiseText& seen = *text;
    const TReadSource source = ReadGeneratedSource(std::move(text), "Demo.pas", MaxOpenedIterations);
    std::string out;
    TStringSink sink(out);
    EXPECT_EQ(test::FailureOf<TCorvaneError>([&] {
                  source.declaration->Open("clave", test::FastestEngines(), [&](const TOpenedSource&) {
                      seen.text = BitFlipped(seen.text, "T", 70000); // then decrypted
                      return &sink;
                  });
              }),
              "[kind 22] \"Demo.pas\" 0 0");
    // What was handed out before the change was found is what the tag
    // covered: the message's first bytes, none decrypted from the change.
    EXPECT_LT(out.size(), 70000u);
    EXPECT_EQ(out.find_first_not_of('x'), std::string::npos) << test::ToHex(out.substr(out.find_first_not_of('x')));
}

TEST(SourceReaderTest, AFlippedBitInASealedConstantIsAWrongKeyAndInAClassicOneOtherBytes)
{
    const std::string key = "clave \xE2\x82\xAC";
    const std::string sealed = SealedFile("Hola, mundo: more than one block", key);
    // Each number is one byte of its constant: header bytes 5 to 8 hold the
    // iteration count, 9 to 24 the salt.
    const struct {
        const char* name;
        std::size_t number;
    } places[] = {{"SealHeader", 0}, {"SealHeader", 3}, {"SealHeader", 4}, {"SealHeader", 19}, {"SealHeader", 8},
                  {"SealIV", 0},     {"SealTag", 31},   {"T", 0},          {"T", 31}};
    for (const auto& place : places) {
        const TOpenedSource opened = Open(BitFlipped(sealed, place.name, place.number), key, "Demo.pas");
        EXPECT_FALSE(opened.keyMatched) << place.name << " number " << place.number;
        EXPECT_EQ(opened.message, "") << place.name << " number " << place.number;
    }
    // Headers no version of the format has, told as the generated program
    // tells them: as a wrong key.
    const struct {
        const char* name;
        std::string file;
    } damaged[] = {
        {"another magic", NumberReplaced(sealed, "SealHeader", 0, "66")},
        {"an unknown kind", NumberReplaced(sealed, "SealHeader", 4, "88")},
        {"no iterations", NumberReplaced(NumberReplaced(NumberReplaced(NumberReplaced(sealed, "SealHeader", 5, "0"),
                                                                       "SealHeader", 6, "0"),
                                                        "SealHeader", 7, "0"),
                                         "SealHeader", 8, "0")},
        {"another size", NumberReplaced(Replaced(sealed, "SealHeader: array[0..24]", "SealHeader: array[0..25]"),
                                        "SealHeader", 24, "1,2")},
    };
    for (const auto& d : damaged) {
        const TOpenedSource opened = Open(d.file, key, "Demo.pas");
        EXPECT_FALSE(opened.keyMatched) << d.name;
        EXPECT_EQ(opened.message, "") << d.name;
    }

    const std::string message = "Hola, mundo: a message of more than one block";
    const TOpenedSource opened = Open(BitFlipped(ClassicFile(message), "T", 0), "clave", "Demo.pas");
    EXPECT_TRUE(opened.keyMatched);
    // CBC: the damaged block and the next are lost, the third is intact.
    EXPECT_NE(test::ToHex(opened.message.substr(0, 32)), test::ToHex(message.substr(0, 32)));
    EXPECT_EQ(test::ToHex(opened.message.substr(32)), test::ToHex(message.substr(32)));
}

TEST(SourceReaderTest, AFileOverOneGibibyteIsRefusedBeforeItIsRead)
{
    // Address space that no access may touch: reading a byte of it would
    // end the test program.
    const std::size_t size = static_cast<std::size_t>(MaxGeneratedSourceSize) + 1;
#ifdef _WIN32
    void* pages = ::VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
    ASSERT_NE(pages, nullptr);
#else
    void* pages = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
#endif
    const std::string_view file(static_cast<const char*>(pages), size);
    EXPECT_EQ(FailureOf(file),
              "[kind 19] \"Demo.pas\" " + std::to_string(size) + " " + std::to_string(MaxGeneratedSourceSize));
#ifdef _WIN32
    ::VirtualFree(pages, 0, MEM_RELEASE);
#else
    ::munmap(pages, size);
#endif
}

// Inputs that a scan going back over what it has read, or a search started
// afresh at each name, would take minutes for; a linear one takes
// milliseconds, even under the sanitizers.
TEST(SourceReaderTest, LargeHostileInputsTakeLinearTime)
{
    constexpr std::size_t Size = 1 << 19;
    const auto repeated = [](std::string_view piece, std::string_view tail = "") {
        std::string text;
        while (text.size() < Size) {
            text += piece;
        }
        return text + std::string(tail);
    };
    const std::string block = "((1,2,3,4),(5,6,7,8),(9,10,11,12),(13,14,15,16)),\n";
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"names with no colon", repeated("T SealHeader SealIV SealTag ")},
        {"names far from their colons", repeated("T" + std::string(1000, ' '))},
        {"unclosed remarks", repeated("(* { // ' ")},
        {"a long T failing at its end", "T: array[0..0] of TAESState = (\n" + repeated(block, "x")},
        {"a long T of too many blocks", "T: array[0..0] of TAESState = (\n" + repeated(block, block + ");")},
        {"lines of nothing but line breaks", repeated("\r\n\r\r\n\n", "T: array[0..x]")},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const std::string failure = FailureOf(c.file);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_NE(failure, "(no failure)") << c.what;
        EXPECT_LT(took, std::chrono::seconds(1)) << c.what << ": " << failure;
    }
}

// Mutations of valid files, from a fixed seed so that a failure can be
// replayed: each must be read back or refused with TCorvaneError in one
// line, and quickly. A mutation that raises the iteration count is refused
// by a bound as low as the seeds' count.
TEST(SourceReaderTest, MangledFilesAreReadOrRefusedNeverMore)
{
    const std::string key = "clave";
    const std::vector<std::string> seeds = {
        ClassicFile("Hola, mundo: a message of more than one block", key),
        SealedFile("Hola, mundo: a message of more than one block", key),
        AroundDeclaration(Declaration("\0\x01 bytes\0"s, key, true, true, "\n")),
    };
    std::mt19937_64 random(20240611);
    const auto below = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random() % n); };

    std::size_t opened = 0;
    std::size_t refused = 0;
    std::vector<std::string> faults; // the first few, to be told whole
    std::chrono::steady_clock::duration slowest{};
    const auto attempt = [&](const std::string& file, const std::string& how) {
        // A buffer of exactly the file's size, so that the sanitizers see a
        // read one byte past its end, which a std::string's terminator hides.
        const std::vector<char> exact(file.begin(), file.end());
        const auto start = std::chrono::steady_clock::now();
        try {
            Open(std::string_view(exact.data(), exact.size()), key, "fuzz.pas", TestIterations);
            ++opened;
        } catch (const TCorvaneError& error) {
            const std::string_view text = error.what();
            const bool named = error.Failure().kind == TFailureKind::Worded ? text.substr(0, 11) == "\"fuzz.pas\" "
                                                                            : error.Failure().file == "fuzz.pas";
            if (text.find_first_of("\r\n") != std::string_view::npos || !named) {
                faults.push_back(how + ": not one line naming the file: " + std::string(text));
            }
            ++refused;
        } catch (const std::exception& error) {
            faults.push_back(how + ": " + error.what());
        }
        slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
        const std::string_view bytes(exact.data(), exact.size());
        if (Outcome(bytes, key, 1 << 16, TestIterations) != Outcome(bytes, key, 3, TestIterations)) {
            faults.push_back(how + ": read otherwise in pieces of 3 bytes");
        }
    };

    for (std::size_t s = 0; s < seeds.size(); ++s) {
        const std::string& seed = seeds[s];
        for (std::size_t length = 0; length < seed.size(); ++length) {
            attempt(seed.substr(0, length), "seed " + std::to_string(s) + " cut to " + std::to_string(length));
        }
        for (int round = 0; round < 3000; ++round) {
            std::string file = seed;
            const int edits = 1 + static_cast<int>(below(4));
            for (int e = 0; e < edits && !file.empty(); ++e) {
                const std::size_t at = below(file.size());
                const std::size_t span = 1 + below(std::min<std::size_t>(64, file.size() - at));
                switch (below(6)) {
                case 0: // a bit flipped
                    file[at] = static_cast<char>(file[at] ^ (1 << below(8)));
                    break;
                case 1: // a byte of any value
                    file[at] = static_cast<char>(below(256));
                    break;
                case 2:
                    file.erase(at, span);
                    break;
                case 3:
                    file.insert(at, file.substr(at, span));
                    break;
                case 4: // a digit run made longer
                    if (const std::size_t digit = file.find_first_of("0123456789", at); digit != std::string::npos) {
                        file.insert(digit, std::string(1 + below(12), static_cast<char>('0' + below(10))));
                    }
                    break;
                default: // cut near the end
                    file.resize(file.size() - below(std::min<std::size_t>(200, file.size())));
                    break;
                }
            }
            attempt(file, "seed " + std::to_string(s) + " round " + std::to_string(round));
        }
    }
    // Both outcomes are reached: the mutations neither all break the files
    // nor all miss the constants.
    for (std::size_t k = 0; k < std::min<std::size_t>(faults.size(), 5); ++k) {
        ADD_FAILURE() << faults[k];
    }
    EXPECT_EQ(faults.size(), 0u);
    EXPECT_GT(opened, 100u);
    EXPECT_GT(refused, 1000u);
    EXPECT_LT(slowest, std::chrono::seconds(1));
}

} // namespace
} // namespace corvane
