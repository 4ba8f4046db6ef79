// SPDX-License-Identifier: MIT
#include "SealedStream.h"

#include "ConstantTime.h"
#include "CorvaneError.h"
#include "HMAC.h"
#include "SHA256.h"
#include "Wipe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <stdexcept>
#include <vector>

namespace corvane {
namespace {

// The ciphertext's fingerprints, one per window of SealedPieceSize bytes by
// offset, taken as it is read for the tag. The reading that is decrypted
// must give the same windows, each checked before a byte of it is
// decrypted: a file changed between the readings then hands out no
// plaintext of a ciphertext the tag did not cover.
class TCiphertextWindows {
public:
    explicit TCiphertextWindows(TSHA256Engine engine) : FEngine(engine), FHash(engine) {}

    // Cuts whatever sizes it is given at multiples of SealedPieceSize, so the digests depend on
    // the ciphertext alone and not on how a reading splits it. Two pieces of 40000 bytes put 40000
    // + 25536 into window 0 and the other 14464 into window 1.
    void Add(std::span<const std::uint8_t> bytes)
    {
        while (!bytes.empty()) {
            const std::size_t taken = std::min(bytes.size(), SealedPieceSize - FFilled);
            FHash.Update(bytes.first(taken));
            FFilled += taken;
            bytes = bytes.subspan(taken);
            // Closed as soon as it is full, so FFilled is below SealedPieceSize at the top of the
            // loop and each round takes at least one byte.
            if (FFilled == SealedPieceSize) {
                Close();
            }
        }
    }
    // Closes the shorter last window. It must run after the last Add and before Holds or Count is
    // asked; a ciphertext that ends on a window's edge gets no empty extra window.
    void Finish()
    {
        if (FFilled > 0) {
            Close();
        }
    }
    // Whether window number index was taken and held exactly these bytes.
    bool Holds(std::size_t index, std::span<const std::uint8_t> window) const
    {
        // A second reading longer than the first ends up here: a window too many counts as a
        // mismatch.
        if (index >= FDigests.size()) {
            return false;
        }
        TSHA256 hash(FEngine);
        hash.Update(window);
        return hash.Finish() == FDigests[index]; // of ciphertext: nothing secret
    }
    std::size_t Count() const noexcept { return FDigests.size(); }

private:
    void Close()
    {
        FDigests.push_back(FHash.Finish());
        // A fresh hash for each window, so that a digest covers its own window and can be checked
        // without the ones before it.
        FHash = TSHA256(FEngine);
        FFilled = 0;
    }

    TSHA256Engine FEngine;
    TSHA256 FHash;
    std::size_t FFilled = 0;
    std::vector<TSHA256Digest> FDigests;
};

} // namespace

TSealedStream::TSealedStream(TMessageReader& payload, const TSealedKeys& keys, const TSealedHeader& header,
                             const TSealedIV& iv, const TCryptoEngines& engines)
    : FPayload(payload), FKeys(keys), FEngines(engines), FHeader(header), FIV(iv), FTag{},
      FRan(AESEngineSupported(engines.aes) ? engines.aes : TAESEngine::Portable)
{
    // The first reading, its ciphertext dropped and the tag kept. It stands in the body because
    // Pass uses the keys, header, initial vector and engines, which must be initialised by then.
    FTag = Pass([](std::span<const std::uint8_t>) {});
}

// The comparison needs the whole second pass, so a caller that gets the exception has already been
// given every piece and must discard what it wrote.
void TSealedStream::WriteCiphertext(const TBlockPieces& pieces)
{
    if (!ConstantTimeEqual(Pass(pieces), FTag)) {
        throw TCorvaneError(TFailure{TFailureKind::ChangedWhileSealed, {}, 0, 0, {}, {}});
    }
}

// Encrypts the payload from its start and computes the HMAC over header, initial vector and
// ciphertext, in that order; OpenSealedStream and SealedTagMatches must feed the same order.
// Nothing is kept between passes, so an unchanged payload gives the same bytes and tag again.
TSealedTag TSealedStream::Pass(const TBlockPieces& pieces)
{
    const THMACSHA256 hmac(FKeys.hmacKey, FEngines.sha256);
    TSHA256 inner = hmac.Begin();
    inner.Update(FHeader);
    inner.Update(FIV);

    const std::uint64_t size = FPayload.Size();
    // 100 bytes give a total of 112 and a padding of 12; 32 bytes give 48 and 16. The total is at
    // least 16 even for an empty payload, so the buffers are never empty and the loop runs and
    // advances.
    const std::uint64_t total = SealedCiphertextSize(size);
    // One piece's plaintext, and its blocks, left uninitialised: every byte
    // is written before it is read. They hold the message: wiped however
    // this ends.
    const auto bufferSize = static_cast<std::size_t>(std::min<std::uint64_t>(SealedPieceSize, total));
    const auto plainBuffer = std::make_unique_for_overwrite<char[]>(bufferSize);
    const auto blockBuffer = std::make_unique_for_overwrite<std::uint8_t[]>(bufferSize);
    // Declared after the buffers, so the wiping runs before they are freed, also when the reader
    // or pieces throws.
    const TWipeOnExit wipePlain(std::as_writable_bytes(std::span(plainBuffer.get(), bufferSize)));
    const TWipeOnExit wipeBlocks(std::as_writable_bytes(std::span(blockBuffer.get(), bufferSize)));
    char* const plain = plainBuffer.get();
    std::uint8_t* const blocks = blockBuffer.get();
    const auto padding = static_cast<std::uint8_t>(total - size);
    // A copy that carries the CBC chaining from piece to piece, so that the pieces join into one
    // ciphertext; FIV itself must stay as it is for the next pass.
    TAESState chain = FIV;
    for (std::uint64_t at = 0; at < total; at += bufferSize) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(bufferSize, total - at));
        // Pieces are whole blocks, so the padding, 1 to 16 bytes, falls in
        // the last piece alone.
        const auto plainCount = static_cast<std::size_t>(std::min<std::uint64_t>(count, size - at));
        // A payload of exactly 65536 bytes has a second piece of 16 bytes with plainCount 0:
        // nothing is read, and the block is all padding. size - at cannot wrap, since at is at
        // most total - 16, which is at most size.
        FPayload.ReadAt(at, std::span(plain, plainCount));
        std::memcpy(blocks, plain, plainCount);
        std::fill(blocks + plainCount, blocks + count, padding);
        const std::span<std::uint8_t> piece(blocks, count);
        AESEncryptCBC(FEngines.aes, FKeys.aesKey, chain, piece);
        inner.Update(piece);
        // The piece is a view of the buffer that the next round overwrites, so the receiver must
        // use or copy it before returning.
        pieces(piece);
    }
    return hmac.End(inner);
}

namespace {

// Whether a decrypted last block ends in PKCS #7 padding (1 to 16 bytes,
// each its count); its count when it does.
std::optional<std::size_t> PaddingOf(std::span<const std::uint8_t, AESBlockSize> block) noexcept
{
    const std::uint8_t count = block[AESBlockSize - 1];
    if (count == 0 || count > AESBlockSize) {
        return std::nullopt;
    }
    // With a last byte of 3, the bytes at 13, 14 and 15 must all be 3. Stopping at the first
    // mismatch is acceptable because the tag has been checked by then.
    for (std::size_t i = AESBlockSize - count; i < AESBlockSize; ++i) {
        if (block[i] != count) {
            return std::nullopt;
        }
    }
    return count;
}

} // namespace

TSealedStatus OpenSealedStream(std::span<const std::uint8_t> keyBytes, std::span<const std::uint8_t> header,
                               const TSealedIV& iv, std::span<const std::uint8_t> tag,
                               const TCiphertextReading& ciphertext, const TCryptoEngines& engines,
                               const std::function<bool(TSealedKind, std::uint64_t)>& begin,
                               const TPlainPieces& plaintext, std::string_view fileName)
{
    // Read before the derivation, so that a header of another format does not cost the PBKDF2
    // iterations.
    const std::optional<TSealedHeaderFields> fields = ReadSealedHeader(header);
    if (!fields) {
        return TSealedStatus::OtherFormat;
    }
    platform::TSecret<TSealedKeys> keys;
    DeriveSealedKeys(*keys, keyBytes, fields->iterations, fields->salt, engines.sha256);
    const THMACSHA256 hmac(keys->hmacKey, engines.sha256);

    // The tag, the windows' fingerprints, and the last two blocks for the
    // padding.
    TSHA256 inner = hmac.Begin();
    inner.Update(header);
    inner.Update(iv);
    TCiphertextWindows windows(engines.sha256);
    std::uint64_t size = 0;
    std::array<std::uint8_t, 2 * AESBlockSize> lastTwo{};
    // The initial vector stands in for the block before the first. When the ciphertext is a single
    // block, the shift below moves it into the first half, where the decryption of that block
    // needs it.
    std::copy(iv.begin(), iv.end(), lastTwo.begin() + AESBlockSize);
    ciphertext([&](std::span<const std::uint8_t> blocks) {
        inner.Update(blocks);
        windows.Add(blocks);
        size += blocks.size();
        // A piece of 16 bytes moves the second half to the first and takes its place; one of 32 or
        // more replaces both halves with its own end.
        const std::size_t kept = std::min(blocks.size(), lastTwo.size());
        std::copy(lastTwo.end() - static_cast<std::ptrdiff_t>(lastTwo.size() - kept), lastTwo.end(), lastTwo.begin());
        std::copy(blocks.end() - static_cast<std::ptrdiff_t>(kept), blocks.end(),
                  lastTwo.end() - static_cast<std::ptrdiff_t>(kept));
    });
    // An empty ciphertext or one that is not whole blocks is refused even when its tag matches,
    // since the block arithmetic below relies on both.
    if (!ConstantTimeEqual(hmac.End(inner), tag) || size == 0 || size % AESBlockSize != 0) {
        return TSealedStatus::Refused;
    }
    windows.Finish();
    std::optional<std::size_t> padding;
    {
        platform::TSecret<std::array<std::uint8_t, 2 * AESBlockSize>> decrypted(lastTwo);
        TAESState chain;
        // CBC needs only the preceding ciphertext block to decrypt one, so the padding can be read
        // without decrypting the rest.
        std::copy_n(decrypted->begin(), AESBlockSize, chain.begin());
        AESDecryptCBC(engines.aes, keys->aesKey, chain, std::span(*decrypted).last<AESBlockSize>());
        padding = PaddingOf(std::span(*decrypted).last<AESBlockSize>());
    }
    if (!padding) {
        return TSealedStatus::Refused;
    }

    // From 112 bytes with a padding of 12 this leaves 100. The padding is at most 16 and size at
    // least that, so it cannot wrap.
    const std::uint64_t plainSize = size - *padding;
    if (!begin(fields->kind, plainSize)) {
        return TSealedStatus::Refused;
    }
    const auto changed = [&] {
        return TCorvaneError(TFailure{TFailureKind::ChangedWhileOpened, std::string(fileName), 0, 0, {}, {}});
    };
    TAESState chain = iv;
    std::uint64_t given = 0;
    std::size_t windowIndex = 0;
    // The ciphertext of one window, then its plaintext: decrypted in place
    // and handed out only once the window is known to be the one the tag
    // covered, so that the tag need not be computed again.
    platform::TSecretBytes window;
    // Room for a full window at once, so that filling it never reallocates and leaves plaintext or
    // ciphertext behind in an old block.
    window.reserve(SealedPieceSize);
    const auto handOut = [&] {
        if (!windows.Holds(windowIndex, window)) {
            throw changed();
        }
        ++windowIndex;
        AESDecryptCBC(engines.aes, keys->aesKey, chain, window);
        // Cuts the padding off. For 65552 bytes with a padding of 16, the first window gives all
        // its 65536 bytes and the second, given having reached plainSize, gives 0.
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(window.size(), plainSize - std::min(plainSize, given)));
        // Counts ciphertext, padding included, so that the end can compare it with size.
        given += window.size();
        if (count > 0) {
            plaintext(std::span(window).first(count));
        }
        window.clear();
    };
    // Regroups this reading into the windows Add made, however its pieces are cut.
    ciphertext([&](std::span<const std::uint8_t> blocks) {
        while (!blocks.empty()) {
            const std::size_t taken = std::min(blocks.size(), SealedPieceSize - window.size());
            window.insert(window.end(), blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(taken));
            blocks = blocks.subspan(taken);
            if (window.size() == SealedPieceSize) {
                handOut();
            }
        }
    });
    if (!window.empty()) {
        handOut();
    }
    // A second reading that stops early at a window's edge passes every check in handOut; only the
    // totals show it. Plaintext has been handed out by then, so the receiver must discard it when
    // this throws.
    if (windowIndex != windows.Count() || given != size) {
        throw changed();
    }
    return TSealedStatus::Opened;
}

// Takes keys already derived, so it costs one reading and no derivation. It checks the tag alone,
// neither the block length nor the padding.
bool SealedTagMatches(const TSealedKeys& keys, std::span<const std::uint8_t> header, const TSealedIV& iv,
                      std::span<const std::uint8_t> tag, const TCiphertextReading& ciphertext, TSHA256Engine engine)
{
    const THMACSHA256 hmac(keys.hmacKey, engine);
    TSHA256 inner = hmac.Begin();
    inner.Update(header);
    inner.Update(iv);
    ciphertext([&](std::span<const std::uint8_t> blocks) { inner.Update(blocks); });
    return ConstantTimeEqual(hmac.End(inner), tag);
}

TSealedMessage SealMessage(std::span<const std::uint8_t> keyBytes, TSealedKind kind, std::uint32_t iterations,
                           const TSealedSalt& salt, const TSealedIV& iv, std::span<const std::uint8_t> payload,
                           const TCryptoEngines& engines)
{
    if (iterations == 0) {
        throw std::invalid_argument("a sealing takes at least one iteration");
    }
    platform::TSecret<TSealedKeys> keys;
    DeriveSealedKeys(*keys, keyBytes, iterations, salt, engines.sha256);
    TMemoryMessage message(std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
    // Constructing the stream makes the first pass, so the tag is ready before any ciphertext is
    // kept. It refers to message and keys, which must therefore be declared before it.
    TSealedStream stream(message, *keys, SealedHeaderFor(kind, iterations, salt), iv, engines);
    TSealedMessage sealed;
    sealed.header = stream.Header();
    sealed.iv = stream.IV();
    sealed.tag = stream.Tag();
    sealed.ciphertext.reserve(static_cast<std::size_t>(stream.CiphertextSize()));
    stream.WriteCiphertext([&](std::span<const std::uint8_t> piece) {
        sealed.ciphertext.insert(sealed.ciphertext.end(), piece.begin(), piece.end());
    });
    return sealed;
}

TSealedOpening OpenSealed(std::span<const std::uint8_t> keyBytes, std::span<const std::uint8_t> header,
                          const TSealedIV& iv, std::span<const std::uint8_t> tag,
                          std::span<const std::uint8_t> ciphertext, const TCryptoEngines& engines)
{
    TSealedContent content{TSealedKind::Text, {}};
    const TSealedStatus status = OpenSealedStream(
        keyBytes, header, iv, tag,
        [&](const TBlockPieces& pieces) {
            // The bytes are in memory, so both readings that OpenSealedStream makes walk the same
            // span.
            for (std::size_t at = 0; at < ciphertext.size(); at += SealedPieceSize) {
                pieces(ciphertext.subspan(at, std::min(SealedPieceSize, ciphertext.size() - at)));
            }
        },
        engines,
        [&](TSealedKind kind, std::uint64_t size) {
            content.kind = kind;
            // begin runs before the first plaintext piece, so the payload is given its full size
            // once and does not move while it grows.
            content.payload.reserve(static_cast<std::size_t>(size));
            return true;
        },
        [&](std::span<const std::uint8_t> piece) {
            content.payload.insert(content.payload.end(), piece.begin(), piece.end());
        },
        "the sealed message");
    if (status != TSealedStatus::Opened) {
        return {status, std::nullopt};
    }
    return {status, std::move(content)};
}

} // namespace corvane
