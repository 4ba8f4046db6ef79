// SPDX-License-Identifier: MIT
// The file contract of the platform layer, which the POSIX and the Win32
// versions must both keep.
#include "Files.h"
#include "TestFailure.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

// Bytes (i * 7 + i / 256) mod 256: no two 256-byte pieces alike, so a read
// from a wrong offset shows.
std::string Pattern(std::size_t length)
{
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
        bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
    }
    return bytes;
}

class PlatformFilesTest : public test::TScratchFolderTest {};

TEST_F(PlatformFilesTest, ReadsInPiecesAndAtOffsetsWithoutMovingThePosition)
{
    const std::string bytes = Pattern(100000);
    test::WriteFile(folder_ / "in.bin", bytes);
    TInputFile file((folder_ / "in.bin").string());
    EXPECT_EQ(file.Size(), std::optional<std::uint64_t>(bytes.size()));

    std::string piece(1000, '\0');
    ASSERT_EQ(file.Read(piece), piece.size());
    EXPECT_EQ(piece, bytes.substr(0, 1000));

    // From inside, up to the end and at the end.
    std::string at(300, '\0');
    ASSERT_EQ(file.ReadAt(50000, at), at.size());
    EXPECT_EQ(at, bytes.substr(50000, 300));
    EXPECT_EQ(file.ReadAt(bytes.size() - 10, at), 10U);
    EXPECT_EQ(at.substr(0, 10), bytes.substr(bytes.size() - 10));
    EXPECT_EQ(file.ReadAt(bytes.size(), at), 0U);

    // Read goes on where it stopped.
    std::string rest;
    std::string buffer(4096, '\0');
    while (const std::size_t got = file.Read(buffer)) {
        rest.append(buffer, 0, got);
    }
    EXPECT_EQ(rest, bytes.substr(1000));
}

TEST_F(PlatformFilesTest, MissingFilesAndFoldersAreRefused)
{
    fs::create_directory(folder_ / "dir");
    const auto failure = test::FailureOf<TFileError>;
    EXPECT_EQ(failure([&] { TInputFile((folder_ / "absent").string()); }), test::FileNotFoundText());
    EXPECT_EQ(failure([&] { TInputFile((folder_ / "dir").string()); }), test::IsAFolderText());
    EXPECT_EQ(failure([&] { TFileReplacement((folder_ / "dir").string()); }), test::IsAFolderText());
    EXPECT_EQ(failure([&] { TFileReplacement((folder_ / "missing" / "out").string()); }), test::FolderNotFoundText());
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"dir"});
}

TEST_F(PlatformFilesTest, ReplacementWrittenInPiecesTakesPlaceOnlyAtCommit)
{
    const fs::path target = folder_ / "out.pas";
    test::WriteFile(target, "old");
    const std::string bytes = Pattern(300000);
    {
        TFileReplacement replacement(target.string());
        for (std::size_t offset = 0; offset < bytes.size(); offset += 65536) {
            replacement.Write(std::string_view(bytes).substr(offset, 65536));
        }
        EXPECT_EQ(test::ReadFile(target), "old");
        replacement.Commit();
    }
    EXPECT_TRUE(test::ReadFile(target) == bytes) << "the replaced file differs";
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"out.pas"});

    {
        TFileReplacement dropped(target.string());
        dropped.Write("never committed");
    }
    EXPECT_TRUE(test::ReadFile(target) == bytes) << "an uncommitted replacement changed the file";
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"out.pas"});

    // A name already as long as a name can be still gets its temporary file.
    const fs::path longName = folder_ / (std::string(251, 'n') + ".pas");
    TFileReplacement created(longName.string());
    created.Write("new file");
    created.Commit();
    EXPECT_EQ(test::ReadFile(longName), "new file");
}

// What a replacement holds is read back from the disk before it takes
// the target's place, to the byte, in pieces at any offset.
TEST_F(PlatformFilesTest, ReplacementReadsBackWhatItHoldsBeforeCommit)
{
    const fs::path target = folder_ / "out.pas";
    test::WriteFile(target, "old");
    const std::string bytes = Pattern(300000);
    TFileReplacement replacement(target.string(), TFileReplacement::TMode::TemporaryOnly);
    replacement.Write(bytes);
    replacement.Sync();
    std::string back;
    std::string piece(70000, '\0');
    for (std::size_t got; (got = replacement.ReadAt(back.size(), piece)) > 0;) {
        back.append(piece, 0, got);
    }
    EXPECT_TRUE(back == bytes) << "read back " << back.size() << " bytes, not the " << bytes.size() << " written";
    EXPECT_EQ(replacement.ReadAt(bytes.size() + 10, piece), 0U);
    EXPECT_EQ(test::ReadFile(target), "old");
    replacement.Commit();
    EXPECT_TRUE(test::ReadFile(target) == bytes) << "the replaced file differs";
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"out.pas"});
}

// Windows' texts come as sentences ending in ".\r\n"; a message goes on
// after the reason, so it must end in its last word.
TEST(SystemErrorTextTest, EndsInItsLastWord)
{
#ifdef _WIN32
    const int codes[] = {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_SHARING_VIOLATION};
#else
    const int codes[] = {ENOENT, EACCES, ENOSPC, EISDIR};
#endif
    for (const int code : codes) {
        const std::string text = SystemErrorText(code);
        SCOPED_TRACE(text);
        ASSERT_GT(text.size(), 1U);
        EXPECT_GT(static_cast<unsigned char>(text.back()), 0x20);
        EXPECT_NE(text.back(), '.');
    }
}

} // namespace
} // namespace corvane::platform
