// SPDX-License-Identifier: MIT
// The rules on top of PathSeparators(), which each system's body defines.
#include "Paths.h"

namespace corvane::platform {
namespace {

// Splits paths at the last byte that PathSeparators() lists. The views returned point into the
// caller's path, which must outlive them.
std::size_t LastSeparator(std::string_view path) noexcept
{
    return path.find_last_of(PathSeparators());
}

} // namespace

std::string_view ExtractFileName(std::string_view path) noexcept
{
    const std::size_t separator = LastSeparator(path);
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string_view ExtractFilePath(std::string_view path) noexcept
{
    // Whatever the file name leaves over: "/opt/a.txt" has 10 bytes, less 5 for "a.txt", giving
    // "/opt/".
    return path.substr(0, path.size() - ExtractFileName(path).size());
}

std::string ChangeFileExt(std::string_view path, std::string_view newExtension)
{
    const std::size_t separator = LastSeparator(path);
    const std::size_t dot = path.rfind('.');
    // In "/a.b/c" the dot at 2 lies before the separator at 4, so nothing is cut and newExtension
    // is just appended.
    if (dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator)) {
        path = path.substr(0, dot);
    }
    std::string result;
    result.reserve(path.size() + newExtension.size());
    result += path;
    result += newExtension;
    return result;
}

std::string_view TitleBaseName(std::string_view executablePath) noexcept
{
    const std::string_view name = ExtractFileName(executablePath);
    // With no "." find gives npos and substr keeps the whole name; ".tool" gives an empty one.
    return name.substr(0, name.find('.'));
}

} // namespace corvane::platform
