// SPDX-License-Identifier: MIT
// Standard output as a sink, with its user-facing failure message.
#pragma once

#include "Secret.h"
#include "TextSink.h"

#include <string>
#include <string_view>

namespace corvane {

// How the bytes reach standard output: exactly, or as UTF-8 text, which a
// Windows console shows as its characters whatever its code page.
enum class TOutputForm { Bytes, Utf8Text };

// Passes everything to standard output through a buffer as it comes; a
// text is cut only between characters, so that none is cut in two.
// Throws TCorvaneError "Cannot write to standard output. <reason>".
class TStandardOutputSink final : public TTextSink {
public:
    explicit TStandardOutputSink(TOutputForm form = TOutputForm::Bytes);
    void Append(std::string_view bytes) override;
    void Flush();

private:
    TOutputForm FForm;
    TBufferedSink FBuffer;
    platform::TSecretString FText;
};

} // namespace corvane
