// SPDX-License-Identifier: MIT
// Where generated text goes, in pieces: collected into a string, or through
// one reused buffer to a file, so that memory does not grow with the text.
#pragma once

#include "Secret.h"
#include "SecretMemory.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

namespace corvane {

class TTextSink {
public:
    virtual ~TTextSink() = default;
    virtual void Append(std::string_view bytes) = 0;
};

// Appends everything to a string the caller owns: a plain one, or a secret
// one for what may be a decrypted message.
template <class TText>
class TAppendingSink final : public TTextSink {
public:
    explicit TAppendingSink(TText& text) noexcept : FText(text) {}
    void Append(std::string_view bytes) override { FText += bytes; }

private:
    TText& FText;
};
using TStringSink = TAppendingSink<std::string>;
using TSecretStringSink = TAppendingSink<platform::TSecretString>;

// Gathers pieces in a buffer of a fixed capacity and hands it to flush
// whenever it is full, and at Flush(). What flush throws passes through.
// Whatever is still buffered when the sink ends unflushed is dropped. What
// passed through it may be a decrypted message: wiped when the sink goes.
class TBufferedSink final : public TTextSink {
public:
    static constexpr std::size_t DefaultCapacity = 1 << 20;

    explicit TBufferedSink(std::function<void(std::string_view)> flush, std::size_t capacity = DefaultCapacity)
        : FFlush(std::move(flush)), FCapacity(capacity)
    {
        FBuffer.reserve(capacity);
    }
    TBufferedSink(const TBufferedSink&) = delete;
    TBufferedSink& operator=(const TBufferedSink&) = delete;
    ~TBufferedSink() override { platform::WipeMemory(FBuffer.data(), FUsed); }

    void Append(std::string_view bytes) override
    {
        if (FBuffer.size() + bytes.size() > FCapacity) {
            Flush();
            if (bytes.size() >= FCapacity) {
                FFlush(bytes);
                return;
            }
        }
        FBuffer += bytes;
        FUsed = std::max(FUsed, FBuffer.size());
    }

    void Flush()
    {
        if (!FBuffer.empty()) {
            FFlush(FBuffer);
            FBuffer.clear();
        }
    }

private:
    std::function<void(std::string_view)> FFlush;
    std::size_t FCapacity;
    std::string FBuffer;
    std::size_t FUsed = 0; // the most it held: never reallocated, as it never outgrows its capacity
};

} // namespace corvane
