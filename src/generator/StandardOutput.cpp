// SPDX-License-Identifier: MIT
#include "StandardOutput.h"

#include "CorvaneError.h"
#include "Files.h"
#include "TextEncoding.h"

namespace corvane {
namespace {

template <typename TWrite>
void WriteOrFail(TWrite write, std::string_view bytes)
{
    try {
        write(bytes);
    } catch (const platform::TFileError& error) {
        throw TCorvaneError(TFailure{TFailureKind::StdoutUnwritable, {}, 0, 0, {}, error.what()});
    }
}

} // namespace

TStandardOutputSink::TStandardOutputSink(TOutputForm form)
    : FForm(form), FBuffer([](std::string_view bytes) { WriteOrFail(platform::WriteStandardOutput, bytes); })
{}

void TStandardOutputSink::Append(std::string_view bytes)
{
    if (FForm == TOutputForm::Utf8Text) {
        FText += bytes;
        if (FText.size() >= TBufferedSink::DefaultCapacity) {
            const std::size_t whole = WholeUtf8Characters(FText);
            WriteOrFail(platform::WriteStandardOutputUtf8, std::string_view(FText).substr(0, whole));
            FText.erase(0, whole);
        }
    } else {
        FBuffer.Append(bytes);
    }
}

void TStandardOutputSink::Flush()
{
    if (FForm == TOutputForm::Utf8Text) {
        WriteOrFail(platform::WriteStandardOutputUtf8, FText);
        // Reached only when the write did not throw; a repeated Flush() then has no old text to
        // write twice.
        FText.clear();
    } else {
        FBuffer.Flush();
    }
}

} // namespace corvane
