// SPDX-License-Identifier: MIT
// Which options of corvane-cli ask for which format, which shipped template
// it writes with, and which options are its own: one line per format.
#pragma once

#include "CliOptions.h"

#include "Format.h"

#include <memory>
#include <span>
#include <string_view>

namespace corvane::cli {

// An option that asks for a format, as the user names it.
struct TAskingOption {
    std::string_view name;
    bool (*given)(const TCliOptions& options);
};

struct TCliFormat {
    const TFormat& (*format)() noexcept;
    // The options that ask for it, in the order one is named when the
    // template lacks the format's placeholder. A line with none is the one
    // taken when nothing asks: the template's placeholder then chooses.
    std::span<const TAskingOption> askedBy;
    // Whether the options write with its shipped templates when -t is not
    // given; the first line that says so gives the template.
    bool (*shipsTemplate)(const TCliOptions& options);
    // Its options, as the command line gives them.
    std::shared_ptr<const TFormatOptions> (*options)(const TCliOptions& options);
};

std::span<const TCliFormat> CliFormats() noexcept;

// The line of the format the options ask for, or the one nothing asks for.
const TCliFormat& AskedFormat(const TCliOptions& options);
// The first of the line's options given; "" for none.
std::string_view AskingOption(const TCliFormat& line, const TCliOptions& options);
// The shipped template a file is written with when -t is not given.
std::string_view ShippedTemplate(const TCliOptions& options);
// A format's shipped template for a unit or a program; the other one where
// it ships only one.
std::string_view ShippedTemplate(const TFormat& format, bool unit);

} // namespace corvane::cli
