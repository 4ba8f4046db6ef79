#include "FileAccess.h"

#include "CorvaneError.h"
#include "Files.h"

namespace corvane {
namespace {

std::string OpenFailure(const std::string& path, const platform::TFileError& error)
{
    return "Cannot open file \"" + path + "\". " + error.what();
}

std::string CreateFailure(const std::string& path, const platform::TFileError& error)
{
    return "Cannot create file \"" + path + "\". " + error.what();
}

void ReadAll(platform::TInputFile& file, std::string& bytes)
{
    if (const std::optional<std::uint64_t> size = file.Size()) {
        bytes.reserve(static_cast<std::size_t>(*size));
    }
    char buffer[65536];
    while (const std::size_t got = file.Read(buffer)) {
        bytes.append(buffer, got);
    }
}

} // namespace

std::string ReadFileBytes(const std::string& path)
{
    std::string bytes;
    try {
        platform::TInputFile file(path);
        ReadAll(file, bytes);
    } catch (const platform::TFileError& error) {
        throw TCorvaneError(OpenFailure(path, error));
    }
    return bytes;
}

std::string ReadStandardInput()
{
    std::string bytes;
    try {
        platform::TInputFile input = platform::TInputFile::StandardInput();
        ReadAll(input, bytes);
    } catch (const platform::TFileError& error) {
        throw TCorvaneError(std::string("Cannot read standard input. ") + error.what());
    }
    return bytes;
}

void ReplaceFileContent(const std::string& path, std::string_view text)
{
    try {
        platform::TFileReplacement replacement(path);
        replacement.Write(text);
        replacement.Commit();
    } catch (const platform::TFileError& error) {
        throw TCorvaneError(CreateFailure(path, error));
    } catch (const platform::TWriteError& error) {
        throw TCorvaneError(error.what());
    }
}

} // namespace corvane
