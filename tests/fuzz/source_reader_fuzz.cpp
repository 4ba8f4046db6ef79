// SPDX-License-Identifier: MIT
// libFuzzer's entry for the reader of generated files: any bytes as a
// file, opened with the seeds' key as --open opens the bytes it read. A
// failure is anything but a return or a one-line TCorvaneError.
#include "CorvaneError.h"
#include "SourceGenerator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// The seeds are sealed with 3 iterations; a mutated count above this bound
// is refused, where deriving from it could take seconds.
constexpr std::uint32_t CheapIterations = 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Copied into a buffer of exactly its size, so that a read past the end
    // is one past libFuzzer's bytes too.
    const std::vector<char> file(data, data + size);
    try {
        corvane::OpenGeneratedBytes(std::string_view(file.data(), file.size()), "fuzz.pas",
                                    [] { return corvane::TUserText::Typed("clave"); }, CheapIterations,
                                    {corvane::TAESEngine::Portable, corvane::TSHA256Engine::Portable});
    } catch (const corvane::TCorvaneError& error) {
        if (std::string_view(error.what()).find_first_of("\r\n") != std::string_view::npos) {
            std::abort();
        }
    }
    return 0;
}
