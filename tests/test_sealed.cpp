// SPDX-License-Identifier: MIT
// The sealed message format, version 1: its layout, its derivation, and
// refusal of anything but the right key on undamaged bytes.
#include "AESCBCPadded.h"
#include "ReferenceSealedCrypto.h"
#include "CorvaneError.h"
#include "Sealed.h"
#include "SealedStream.h"
#include "TestHex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {
namespace {

using TBytes = std::vector<std::uint8_t>;

TBytes Bytes(std::string_view text)
{
    return TBytes(text.begin(), text.end());
}

template <std::size_t N>
std::array<std::uint8_t, N> Counting(std::uint8_t first)
{
    std::array<std::uint8_t, N> bytes;
    for (std::size_t i = 0; i < N; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first + i);
    }
    return bytes;
}

// A few iterations keep the hundreds of openings below fast; the iteration
// count itself is checked by the PBKDF2 vectors.
constexpr std::uint32_t Iterations = 3;

constexpr TCryptoEngines Portable = {TAESEngine::Portable, TSHA256Engine::Portable};

class SealedTest : public testing::Test {
protected:
    const TBytes Key = Bytes("correct horse");
    const TSealedSalt Salt = Counting<16>(0xA0);
    const TSealedIV IV = Counting<16>(0x10);
    // A NUL and bytes above 0x7F among the text.
    static constexpr char PayloadText[] = "Meet at the\0 old mill, 7 o'clock. \xC3\xA9\xFF";
    const TBytes Payload = Bytes(std::string_view(PayloadText, sizeof PayloadText - 1));
    const TSealedMessage Sealed = SealMessage(Key, TSealedKind::Text, Iterations, Salt, IV, Payload, Portable);

    TSealedOpening Open(std::span<const std::uint8_t> key, std::span<const std::uint8_t> header, const TSealedIV& iv,
                        std::span<const std::uint8_t> tag, std::span<const std::uint8_t> ciphertext) const
    {
        return OpenSealed(key, header, iv, tag, ciphertext, Portable);
    }
};

const char* StatusName(TSealedStatus status)
{
    switch (status) {
    case TSealedStatus::Opened:
        return "Opened";
    case TSealedStatus::OtherFormat:
        return "OtherFormat";
    case TSealedStatus::Refused:
        return "Refused";
    }
    return "?";
}

// The header byte by byte, and every key and cipher step redone with
// OpenSSL (CNG on Windows): PBKDF2 and AES-CBC by it, HKDF-Expand and HMAC
// over its SHA-256.
TEST_F(SealedTest, LayoutAndDerivationStepByStep)
{
    EXPECT_EQ(test::ToHex(Sealed.header),
              "4356533154"
              "00000003"
              "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf")
        << "\"CVS1\", 'T', c big-endian, salt";
    EXPECT_EQ(test::ToHex(Sealed.iv), test::ToHex(IV));

    const TBytes prk = test::ReferencePBKDF2HMACSHA256(Key, Salt, Iterations, 32);
    const TBytes okm = test::ReferenceHKDFExpandSHA256(prk, Bytes("Corvane sealed v1"), 64);
    const TBytes aesKey(okm.begin(), okm.begin() + 32);
    const TBytes hmacKey(okm.begin() + 32, okm.end());
    EXPECT_EQ(test::ToHex(Sealed.ciphertext), test::ToHex(test::ReferenceAES256CBCPadded(aesKey, IV, Payload)));

    TBytes authenticated(Sealed.header.begin(), Sealed.header.end());
    authenticated.insert(authenticated.end(), IV.begin(), IV.end());
    authenticated.insert(authenticated.end(), Sealed.ciphertext.begin(), Sealed.ciphertext.end());
    EXPECT_EQ(test::ToHex(Sealed.tag), test::ToHex(test::ReferenceHMACSHA256(hmacKey, authenticated)));
}

// Both kinds, payloads around the block size (padding always 1..16 bytes),
// and every engine pair sealing and opening.
class SealedEngineTest : public SealedTest, public testing::WithParamInterface<TSHA256Engine> {};

TEST_P(SealedEngineTest, RoundTripsEveryKindLengthAndEngine)
{
    if (!SHA256EngineSupported(GetParam())) {
        GTEST_SKIP() << "this processor has no SHA instructions";
    }
    // Sealed with this engine, opened with the portable one and with itself.
    const std::vector<TSHA256Engine> shaEngines = {TSHA256Engine::Portable, GetParam()};
    for (const TSealedKind kind : {TSealedKind::Text, TSealedKind::Binary}) {
        for (const std::size_t length : {0, 1, 15, 16, 17, 100}) {
            for (const TSHA256Engine sealing : {GetParam()}) {
                for (const TSHA256Engine opening : shaEngines) {
                    const TBytes payload(length, static_cast<std::uint8_t>(length));
                    const TSealedMessage sealed =
                        SealMessage(Key, kind, Iterations, Salt, IV, payload, {TAESEngine::Portable, sealing});
                    const std::string where = std::string(1, static_cast<char>(kind)) + ", " + std::to_string(length) +
                                              " bytes, engines " + std::to_string(static_cast<int>(sealing)) + "/" +
                                              std::to_string(static_cast<int>(opening));
                    EXPECT_EQ(sealed.ciphertext.size(), (length / 16 + 1) * 16) << where;
                    const TSealedOpening opened = OpenSealed(Key, sealed.header, sealed.iv, sealed.tag,
                                                             sealed.ciphertext, {TAESEngine::Portable, opening});
                    ASSERT_EQ(StatusName(opened.status), std::string("Opened")) << where;
                    ASSERT_TRUE(opened.content.has_value()) << where;
                    EXPECT_EQ(opened.content->kind, kind) << where;
                    EXPECT_EQ(test::ToHex(opened.content->payload), test::ToHex(payload)) << where;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SealedEngineTest, testing::Values(TSHA256Engine::Portable, TSHA256Engine::SHANI),
                         [](const testing::TestParamInfo<TSHA256Engine>& row) {
                             return row.param == TSHA256Engine::SHANI ? "SHANI" : "Portable";
                         });

TEST_F(SealedTest, WrongKeysRefused)
{
    // The last bit of the key flipped ('e' is 0x65), a byte more (not a NUL:
    // HMAC pads keys of up to 64 bytes with zeros, so PBKDF2 cannot tell
    // "key" from "key\0", RFC 2104, 2), none, and another letter case.
    for (const TBytes& key : {Bytes("correct horsd"), Bytes("correct horse!"), TBytes{}, Bytes("Correct horse")}) {
        const TSealedOpening opened = Open(key, Sealed.header, Sealed.iv, Sealed.tag, Sealed.ciphertext);
        EXPECT_EQ(StatusName(opened.status), std::string("Refused")) << "key " << test::ToHex(key);
        EXPECT_FALSE(opened.content.has_value()) << "key " << test::ToHex(key);
    }
}

// One flipped bit anywhere is refused. The magic and kind bytes make it
// another format; in the iteration count only the low byte is flipped, as a
// high bit would ask for up to 2^31 iterations.
TEST_F(SealedTest, EveryFlippedBitRefused)
{
    const auto expectRefused = [](const TSealedOpening& opened, TSealedStatus expected, const std::string& where) {
        EXPECT_EQ(StatusName(opened.status), std::string(StatusName(expected))) << where;
        EXPECT_FALSE(opened.content.has_value()) << where;
    };
    for (std::size_t bit = 0; bit < 8 * SealedHeaderSize; ++bit) {
        const std::size_t byte = bit / 8;
        if (byte >= 5 && byte <= 7) {
            continue;
        }
        TSealedHeader header = Sealed.header;
        header[byte] ^= static_cast<std::uint8_t>(1U << (bit % 8));
        expectRefused(Open(Key, header, Sealed.iv, Sealed.tag, Sealed.ciphertext),
                      byte < 5 ? TSealedStatus::OtherFormat : TSealedStatus::Refused,
                      "header bit " + std::to_string(bit));
    }
    for (std::size_t bit = 0; bit < 8 * Sealed.iv.size(); ++bit) {
        TSealedIV iv = Sealed.iv;
        iv[bit / 8] ^= static_cast<std::uint8_t>(1U << (bit % 8));
        expectRefused(Open(Key, Sealed.header, iv, Sealed.tag, Sealed.ciphertext), TSealedStatus::Refused,
                      "IV bit " + std::to_string(bit));
    }
    for (std::size_t bit = 0; bit < 8 * Sealed.tag.size(); ++bit) {
        TSealedTag tag = Sealed.tag;
        tag[bit / 8] ^= static_cast<std::uint8_t>(1U << (bit % 8));
        expectRefused(Open(Key, Sealed.header, Sealed.iv, tag, Sealed.ciphertext), TSealedStatus::Refused,
                      "tag bit " + std::to_string(bit));
    }
    for (std::size_t bit = 0; bit < 8 * Sealed.ciphertext.size(); ++bit) {
        TBytes ciphertext = Sealed.ciphertext;
        ciphertext[bit / 8] ^= static_cast<std::uint8_t>(1U << (bit % 8));
        expectRefused(Open(Key, Sealed.header, Sealed.iv, Sealed.tag, ciphertext), TSealedStatus::Refused,
                      "ciphertext bit " + std::to_string(bit));
    }
}

TEST_F(SealedTest, ShortenedOrLengthenedPartsRefused)
{
    const std::span<const std::uint8_t> tag(Sealed.tag);
    const std::span<const std::uint8_t> ciphertext(Sealed.ciphertext);
    TBytes longerCiphertext = Sealed.ciphertext;
    longerCiphertext.insert(longerCiphertext.end(), 16, 0);
    TBytes longerTag(Sealed.tag.begin(), Sealed.tag.end());
    longerTag.push_back(0);
    struct TCase {
        const char* name;
        std::span<const std::uint8_t> tag;
        std::span<const std::uint8_t> ciphertext;
    };
    for (const TCase& c :
         {TCase{"tag truncated to 16 bytes", tag.first(16), ciphertext}, TCase{"empty tag", tag.first(0), ciphertext},
          TCase{"tag with a byte more", longerTag, ciphertext},
          TCase{"last ciphertext block dropped", tag, ciphertext.first(ciphertext.size() - 16)},
          TCase{"ciphertext byte dropped", tag, ciphertext.first(ciphertext.size() - 1)},
          TCase{"empty ciphertext", tag, ciphertext.first(0)},
          TCase{"ciphertext block added", tag, longerCiphertext}}) {
        const TSealedOpening opened = Open(Key, Sealed.header, Sealed.iv, c.tag, c.ciphertext);
        EXPECT_EQ(StatusName(opened.status), std::string("Refused")) << c.name;
        EXPECT_FALSE(opened.content.has_value()) << c.name;
    }
}

// Headers of another version, kind or size are told apart from damage, and
// nothing is derived for them. A version 1 header with 0 iterations is
// never written, so it is no version 1 header either.
TEST_F(SealedTest, OtherFormatsReportedApart)
{
    const auto withByte = [this](std::size_t at, char value) {
        TSealedHeader header = Sealed.header;
        header[at] = static_cast<std::uint8_t>(value);
        return TBytes(header.begin(), header.end());
    };
    TSealedHeader zeroIterationsHeader = Sealed.header;
    std::fill_n(zeroIterationsHeader.begin() + 5, 4, 0);
    const TBytes zeroIterations(zeroIterationsHeader.begin(), zeroIterationsHeader.end());
    const TBytes fullHeader(Sealed.header.begin(), Sealed.header.end());
    struct TCase {
        const char* name;
        TBytes header;
    };
    for (const TCase& c : {TCase{"version 2", withByte(3, '2')}, TCase{"version 0", withByte(3, '0')},
                           TCase{"other magic", withByte(0, 'X')}, TCase{"kind 'X'", withByte(4, 'X')},
                           TCase{"kind 't'", withByte(4, 't')}, TCase{"0 iterations", zeroIterations},
                           TCase{"24-byte header", TBytes(fullHeader.begin(), fullHeader.end() - 1)},
                           TCase{"26-byte header",
                                 [&fullHeader] {
                                     TBytes longer = fullHeader;
                                     longer.push_back(0);
                                     return longer;
                                 }()},
                           TCase{"empty header", TBytes{}}}) {
        const TSealedOpening opened = Open(Key, c.header, Sealed.iv, Sealed.tag, Sealed.ciphertext);
        EXPECT_EQ(StatusName(opened.status), std::string("OtherFormat")) << c.name;
        EXPECT_FALSE(opened.content.has_value()) << c.name;
        EXPECT_FALSE(ReadSealedHeader(c.header).has_value()) << c.name;
    }
    const std::optional<TSealedHeaderFields> fields = ReadSealedHeader(Sealed.header);
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(fields->kind, TSealedKind::Text);
    EXPECT_EQ(fields->iterations, Iterations);
    EXPECT_EQ(test::ToHex(fields->salt), test::ToHex(Salt));
}

TEST_F(SealedTest, ZeroIterationsCannotBeSealed)
{
    EXPECT_THROW(SealMessage(Key, TSealedKind::Binary, 0, Salt, IV, Payload, Portable), std::invalid_argument);
}

// Sealed in pieces, sizes about the piece size: the ciphertext the pieces
// give and the tag are OpenSSL's padded CBC and the reference HMAC over the
// whole payload, every piece whole blocks no larger than a piece.
TEST_F(SealedTest, StreamedSealingIsTheWholePayloadsSealing)
{
    const TBytes prk = test::ReferencePBKDF2HMACSHA256(Key, Salt, Iterations, 32);
    const TBytes okm = test::ReferenceHKDFExpandSHA256(prk, Bytes("Corvane sealed v1"), 64);
    const TBytes aesKey(okm.begin(), okm.begin() + 32);
    const TBytes hmacKey(okm.begin() + 32, okm.end());
    // The reference's keys, expanded for the cipher.
    platform::TSecret<TSealedKeys> keys;
    AESExpandKey(keys->aesKey, AESKeyFromBytes(std::span(aesKey).first<32>()));
    std::copy(hmacKey.begin(), hmacKey.end(), keys->hmacKey.begin());
    for (const std::size_t size : {std::size_t{0}, std::size_t{17}, SealedPieceSize - 1, SealedPieceSize,
                                   SealedPieceSize + 1, 2 * SealedPieceSize + 15}) {
        std::string payload(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            payload[i] = static_cast<char>(i * 131 + i / 251);
        }
        TMemoryMessage message(payload);
        TSealedStream stream(message, *keys, SealedHeaderFor(TSealedKind::Binary, Iterations, Salt), IV, Portable);
        TBytes ciphertext;
        bool wholePieces = true;
        stream.WriteCiphertext([&](std::span<const std::uint8_t> piece) {
            wholePieces = wholePieces && piece.size() % 16 == 0 && !piece.empty() && piece.size() <= SealedPieceSize;
            ciphertext.insert(ciphertext.end(), piece.begin(), piece.end());
        });
        const std::string where = std::to_string(size) + " bytes";
        EXPECT_TRUE(wholePieces) << where;
        EXPECT_EQ(stream.CiphertextSize(), ciphertext.size()) << where;
        EXPECT_EQ(test::ToHex(stream.Header()),
                  "4356533142"
                  "00000003"
                  "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf")
            << where;
        EXPECT_EQ(test::ToHex(ciphertext), test::ToHex(test::ReferenceAES256CBCPadded(aesKey, IV, Bytes(payload))))
            << where;
        TBytes authenticated(stream.Header().begin(), stream.Header().end());
        authenticated.insert(authenticated.end(), IV.begin(), IV.end());
        authenticated.insert(authenticated.end(), ciphertext.begin(), ciphertext.end());
        EXPECT_EQ(test::ToHex(stream.Tag()), test::ToHex(test::ReferenceHMACSHA256(hmacKey, authenticated))) << where;
    }
}

// A payload that reads otherwise the second time (a file rewritten while it
// is sealed) is refused once its ciphertext is out, never declared under the
// first reading's tag.
TEST_F(SealedTest, StreamedPayloadThatChangesBetweenReadingsIsRefused)
{
    class TChanging final : public TMessageReader {
    public:
        std::uint64_t Size() const override { return 40; }
        void ReadAt(std::uint64_t offset, std::span<char> buffer) override
        {
            std::fill(buffer.begin(), buffer.end(), offset == 0 ? static_cast<char>('a' + FReadings++) : 'z');
        }

    private:
        int FReadings = 0;
    };
    TChanging message;
    const platform::TSecret<TSealedKeys> keys;
    TSealedStream stream(message, *keys, SealedHeaderFor(TSealedKind::Text, Iterations, Salt), IV, Portable);
    EXPECT_THROW(stream.WriteCiphertext([](std::span<const std::uint8_t>) {}), TCorvaneError);
}

} // namespace
} // namespace corvane
