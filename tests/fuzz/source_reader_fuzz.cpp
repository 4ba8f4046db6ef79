// SPDX-License-Identifier: MIT
// libFuzzer's entry for the reader of generated files: any bytes as a
// file, read and, where the key derivation is cheap, opened. A failure is
// anything but a return or a one-line TCorvaneError.
#include "CorvaneError.h"
#include "SourceReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

namespace {

// The seeds are sealed with 3 iterations; a mutated count above this is only
// read, as deriving from it could take as long as its bound allows.
constexpr std::uint32_t CheapIterations = 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file(data, data + size);
    try {
        const corvane::TGeneratedSource source = corvane::ReadGeneratedSource(file, "fuzz.pas");
        const auto* sealed = std::get_if<corvane::TSealedSource>(&source);
        if (sealed == nullptr || corvane::ReadSealedHeader(sealed->header)->iterations <= CheapIterations) {
            corvane::OpenGeneratedSource(file, "clave", "fuzz.pas");
        }
    } catch (const corvane::TCorvaneError& error) {
        if (std::string_view(error.what()).find_first_of("\r\n") != std::string_view::npos) {
            std::abort();
        }
    }
    return 0;
}
