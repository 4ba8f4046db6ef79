// SPDX-License-Identifier: MIT
#include "Formats.h"

#include "ClassicFormat.h"
#include "CorvaneError.h"
#include "PascalReader.h"
#include "SealedFormat.h"
#include "SetFormat.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace corvane {
namespace {

// Every constant any format reads, each once.
std::vector<std::string_view> AllConstantNames()
{
    std::vector<std::string_view> names;
    for (const TFormat* format : Formats()) {
        for (const std::string_view name : format->Constants()) {
            // The list keeps views, not copies, so the formats' names must live as long as the
            // static list built from it below.
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(name);
            }
        }
    }
    return names;
}

} // namespace

std::span<const TFormat* const> Formats() noexcept
{
    // Built on the first call; later calls return a view of the same array.
    static const std::array<const TFormat*, 3> formats = {&SetFormat(), &SealedFormat(), &ClassicFormat()};
    return formats;
}

const TFormat& FallbackFormat() noexcept
{
    return ClassicFormat();
}

TReadSource ReadGeneratedSource(std::unique_ptr<const TSourceText> text, std::string_view displayName,
                                std::uint32_t maxIterations)
{
    // A text of exactly MaxGeneratedSourceSize bytes still passes.
    if (text->Size() > MaxGeneratedSourceSize) {
        throw TCorvaneError(TFailure{
            TFailureKind::LargerThanOurs, std::string(displayName), text->Size(), MaxGeneratedSourceSize, {}, {}});
    }
    // Collected once, on the first call, and shared by every later read.
    static const std::vector<std::string_view> names = AllConstantNames();
    TReadSource source;
    // The constants are read from the text before its pointer is moved into source. The move
    // changes the owner, not the object's address, so references to the text stay valid.
    source.constants = std::make_unique<const TPascalConstants>(*text, names, displayName);
    source.text = std::move(text);
    source.format = &FallbackFormat();
    bool identified = false;
    // The loop does not stop at a match: it goes on so that a second format claiming the same file
    // raises an error instead of losing silently to table order.
    for (const TFormat* format : Formats()) {
        // A format without constants of its own is not asked; it reads the file only as the
        // fallback set above.
        if (!format->OwnConstants().empty() && format->Identifies(*source.constants)) {
            if (identified) {
                throw std::logic_error("two formats identify one file");
            }
            source.format = format;
            identified = true;
        }
    }
    // The declaration refers to the constants, so it is the last member of TReadSource and is
    // destroyed first.
    source.declaration = source.format->Read(*source.constants, displayName, maxIterations);
    return source;
}

TReadSource ReadGeneratedSource(std::string_view fileBytes, std::string_view displayName, std::uint32_t maxIterations)
{
    return ReadGeneratedSource(std::make_unique<const TMemorySourceText>(fileBytes), displayName, maxIterations);
}

} // namespace corvane
