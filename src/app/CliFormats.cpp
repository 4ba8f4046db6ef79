// SPDX-License-Identifier: MIT
#include "CliFormats.h"

#include "ClassicFormat.h"
#include "SealedFormat.h"
#include "SetFormat.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace corvane::cli {
namespace {

// Asks by itself: the set line lists no --iterations, though its options read that value.
constexpr std::array<TAskingOption, 1> SetOptions = {{
    {"--secret", [](const TCliOptions& o) { return !o.secrets.empty(); }},
}};
// The order decides which name AskingOption returns: with --binary and --iterations both given it
// is "--binary".
constexpr std::array<TAskingOption, 3> SealedOptions = {{
    {"--sealed", [](const TCliOptions& o) { return o.sealed; }},
    {"--binary", [](const TCliOptions& o) { return o.binary; }},
    {"--iterations", [](const TCliOptions& o) { return o.iterations.has_value(); }},
}};

// The order of the lines is a rule. "--secret A=f --iterations=5" matches the set line and the
// sealed one, and the set must win. The classic line ships its template for whatever is given, so
// ahead of the others it would hide theirs.
const TCliFormat Lines[] = {
    {SetFormat, SetOptions, [](const TCliOptions& o) { return !o.secrets.empty(); },
     [](const TCliOptions& o) -> std::shared_ptr<const TFormatOptions> {
         auto options = std::make_shared<TSetOptions>();
         options->iterations = o.iterations.value_or(DefaultSealedIterations);
         return options;
     }},
    {SealedFormat, SealedOptions, [](const TCliOptions& o) { return o.sealed; },
     [](const TCliOptions& o) -> std::shared_ptr<const TFormatOptions> {
         auto options = std::make_shared<TSealedOptions>();
         options->binary = o.binary;
         options->iterations = o.iterations.value_or(DefaultSealedIterations);
         return options;
     }},
    {ClassicFormat,
     {},
     [](const TCliOptions&) { return true; },
     [](const TCliOptions&) -> std::shared_ptr<const TFormatOptions> { return nullptr; }},
};

} // namespace

std::span<const TCliFormat> CliFormats() noexcept
{
    return Lines;
}

std::string_view AskingOption(const TCliFormat& line, const TCliOptions& options)
{
    // For a line with an empty askedBy the search ends at once and the answer is "", which
    // AskedFormat relies on to pass over that line.
    const auto given = std::find_if(line.askedBy.begin(), line.askedBy.end(),
                                    [&](const TAskingOption& option) { return option.given(options); });
    return given == line.askedBy.end() ? std::string_view() : given->name;
}

const TCliFormat& AskedFormat(const TCliOptions& options)
{
    for (const TCliFormat& line : Lines) {
        if (!AskingOption(line, options).empty()) {
            return line;
        }
    }
    // The table must keep one line with an empty askedBy; without it a plain run ends in the
    // logic_error below.
    const auto unasked =
        std::find_if(std::begin(Lines), std::end(Lines), [](const TCliFormat& line) { return line.askedBy.empty(); });
    if (unasked == std::end(Lines)) {
        throw std::logic_error("no format is written when none is asked for");
    }
    return *unasked;
}

std::string_view ShippedTemplate(const TFormat& format, bool unit)
{
    const TFormat::TShippedTemplates shipped = format.Templates();
    const std::string_view wanted = unit ? shipped.unit : shipped.program;
    // A set written without --unit asks for the program template and gets the unit one if the
    // program name is empty.
    return wanted.empty() ? (unit ? shipped.program : shipped.unit) : wanted;
}

std::string_view ShippedTemplate(const TCliOptions& options)
{
    // Goes by shipsTemplate, not by askedBy: --iterations=5 alone makes AskedFormat return the
    // sealed line, while the template taken here is the classic one.
    const auto line = std::find_if(std::begin(Lines), std::end(Lines),
                                   [&](const TCliFormat& each) { return each.shipsTemplate(options); });
    if (line == std::end(Lines)) {
        throw std::logic_error("no format ships a template for these options");
    }
    return ShippedTemplate(line->format(), options.unit);
}

} // namespace corvane::cli
