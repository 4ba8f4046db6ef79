// SPDX-License-Identifier: MIT
// The output file at its edges, through the calls the programs make:
// special files, symbolic links, long names and permissions.
#include "CorvaneError.h"
#include "OutputFile.h"
#include "TestEngines.h"
#include "SourceGenerator.h"
#include "TestChildProcess.h"
#include "TestFailure.h"
#include "TestFiles.h"
#include "TestNoUnnamedFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::RunInChild;
using test::TRunAs;

std::string CreateFailure(const fs::path& path, const std::string& reason)
{
    return "[kind 9] \"" + path.string() + "\" 0 0 " + reason;
}

// Every entry under folder, links not followed, as sorted relative paths:
// a stray temporary file anywhere shows up.
std::vector<std::string> EntriesUnder(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.push_back(entry.path().lexically_relative(folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct stat LinkStatus(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// The unprivileged child must be able to reach the scratch folder.
bool ReachableByOthers(fs::path folder)
{
    for (; !folder.empty(); folder = folder.parent_path()) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) {
            return false;
        }
        if (folder == folder.root_path()) {
            return true;
        }
    }
    return true;
}

// ---- Files that are not regular files ----

enum class TSpecialKind { Fifo, Socket, NullDevice };

struct TSpecialFileCase {
    const char* name;
    TSpecialKind kind;
    bool throughLink;
    // /dev/null is only ever offered to an unprivileged child, so that no
    // fault can replace the real device.
    TRunAs user;
};

void PrintTo(const TSpecialFileCase& row, std::ostream* out)
{
    *out << row.name;
}

class SpecialFileTest : public test::TScratchFolderTest, public testing::WithParamInterface<TSpecialFileCase> {
protected:
    fs::path MakeSpecialFile(TSpecialKind kind)
    {
        const fs::path path = folder_ / "Demo.pas";
        switch (kind) {
        case TSpecialKind::Fifo:
            EXPECT_EQ(::mkfifo(path.c_str(), 0666), 0);
            ::chmod(path.c_str(), 0666);
            return path;
        case TSpecialKind::Socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            EXPECT_LT(path.string().size(), sizeof address.sun_path);
            path.string().copy(address.sun_path, sizeof address.sun_path - 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            ::close(fd);
            ::chmod(path.c_str(), 0666);
            return path;
        }
        case TSpecialKind::NullDevice:
            return "/dev/null";
        }
        return {};
    }
};

TEST_P(SpecialFileTest, IsRefusedAndLeftAsItIs)
{
    const TSpecialFileCase& c = GetParam();
    ::chmod(folder_.c_str(), 0755);
    if (c.user == TRunAs::Unprivileged && !ReachableByOthers(folder_)) {
        GTEST_SKIP() << folder_ << " cannot be reached by an unprivileged user";
    }
    const fs::path special = MakeSpecialFile(c.kind);
    fs::path given = special;
    if (c.throughLink) {
        given = folder_ / "Link.pas";
        fs::create_symlink(special, given);
    }
    const struct stat before = LinkStatus(special);
    const std::vector<std::string> entriesBefore = EntriesUnder(folder_);

    // A FIFO opened for writing would wait for a reader: the child's alarm
    // turns that into a failure.
    const test::TChildRun run = RunInChild(c.user, [&] { ReplaceFileContent(given.string(), "program Demo;\r\n"); });
    if (!run.ran) {
        GTEST_SKIP() << run.failure;
    }

    EXPECT_EQ(run.failure, CreateFailure(given, "Not a regular file"));
    const struct stat after = LinkStatus(special);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    if (c.throughLink) {
        EXPECT_TRUE(fs::is_symlink(given));
        EXPECT_EQ(fs::read_symlink(given), special);
    }
    EXPECT_EQ(EntriesUnder(folder_), entriesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialFileTest,
    testing::Values(TSpecialFileCase{"fifo", TSpecialKind::Fifo, false, TRunAs::Root},
                    TSpecialFileCase{"fifo_through_link", TSpecialKind::Fifo, true, TRunAs::Root},
                    // The folder is not the user's: only an in-place rewrite
                    // would be left, and its open must not wait either.
                    TSpecialFileCase{"fifo_unprivileged", TSpecialKind::Fifo, false, TRunAs::Unprivileged},
                    TSpecialFileCase{"socket", TSpecialKind::Socket, false, TRunAs::Root},
                    TSpecialFileCase{"socket_through_link", TSpecialKind::Socket, true, TRunAs::Root},
                    TSpecialFileCase{"dev_null", TSpecialKind::NullDevice, false, TRunAs::Unprivileged},
                    TSpecialFileCase{"dev_null_through_link", TSpecialKind::NullDevice, true, TRunAs::Unprivileged}),
    [](const testing::TestParamInfo<TSpecialFileCase>& row) { return row.param.name; });

// ---- Symbolic links ----

struct TLinkCase {
    const char* name;
    std::vector<std::string> folders;
    // Link and target; "{F}" in a target stands for the scratch folder.
    std::vector<std::pair<std::string, std::string>> links;
    std::string given;
    // The file that gets the content, or the reason for the failure.
    std::string created;
    std::string failure;
};

void PrintTo(const TLinkCase& row, std::ostream* out)
{
    *out << row.name;
}

class LinkTest : public test::TScratchFolderTest, public testing::WithParamInterface<TLinkCase> {};

TEST_P(LinkTest, LinksAreFollowedOneByOne)
{
    const TLinkCase& c = GetParam();
    for (const std::string& folder : c.folders) {
        fs::create_directories(folder_ / folder);
    }
    std::vector<std::pair<fs::path, fs::path>> links;
    for (auto [link, target] : c.links) {
        if (target.starts_with("{F}")) {
            target = folder_.string() + target.substr(3);
        }
        fs::create_symlink(target, folder_ / link);
        links.emplace_back(folder_ / link, target);
    }
    std::vector<std::string> expectedEntries = EntriesUnder(folder_);
    if (!c.created.empty()) {
        expectedEntries.push_back(c.created);
        std::sort(expectedEntries.begin(), expectedEntries.end());
    }
    // Relative targets count from the link's folder, never from here.
    const test::TWorkingFolder elsewhere(folder_);

    std::string failure;
    try {
        ReplaceFileContent((folder_ / c.given).string(), "program Demo;\r\n");
    } catch (const TCorvaneError& error) {
        failure = test::DescribeFailure(error);
    }

    if (c.failure.empty()) {
        EXPECT_EQ(failure, "");
        EXPECT_EQ(test::ReadFile(folder_ / c.created), "program Demo;\r\n");
    } else {
        EXPECT_EQ(failure, CreateFailure(folder_ / c.given, c.failure));
    }
    for (const auto& [link, target] : links) {
        EXPECT_TRUE(fs::is_symlink(link)) << link;
        EXPECT_EQ(fs::read_symlink(link), target);
    }
    EXPECT_EQ(EntriesUnder(folder_), expectedEntries);
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkTest,
    testing::Values(
        TLinkCase{"dangling_absolute", {"real"}, {{"Demo.pas", "{F}/real/Out.pas"}}, "Demo.pas", "real/Out.pas", ""},
        TLinkCase{"dangling_relative_to_its_folder",
                  {"sub", "real"},
                  {{"sub/Demo.pas", "../real/Out.pas"}},
                  "sub/Demo.pas",
                  "real/Out.pas",
                  ""},
        TLinkCase{"chain_ending_dangling",
                  {"real"},
                  {{"Demo.pas", "Middle.pas"}, {"Middle.pas", "real/Out.pas"}},
                  "Demo.pas",
                  "real/Out.pas",
                  ""},
        TLinkCase{
            "loop_on_itself", {}, {{"Demo.pas", "Demo.pas"}}, "Demo.pas", "", "Too many levels of symbolic links"},
        TLinkCase{"loop_of_two",
                  {},
                  {{"Demo.pas", "Other.pas"}, {"Other.pas", "Demo.pas"}},
                  "Demo.pas",
                  "",
                  "Too many levels of symbolic links"}),
    [](const testing::TestParamInfo<TLinkCase>& row) { return row.param.name; });

// ---- Long names ----

struct TLongNameCase {
    const char* name;
    std::size_t nameBytes; // of the output's name, ".pas" included
    bool exists;
    std::string failure;
};

void PrintTo(const TLongNameCase& row, std::ostream* out)
{
    *out << row.name;
}

class LongNameTest : public test::TScratchFolderTest, public testing::WithParamInterface<TLongNameCase> {};

TEST_P(LongNameTest, EveryNameTheFileSystemTakesWorks)
{
    const TLongNameCase& c = GetParam();
    if (::pathconf(folder_.c_str(), _PC_NAME_MAX) != 255) {
        GTEST_SKIP() << "the scratch file system does not take names of 255 bytes";
    }
    const std::string base(c.nameBytes - 4, 'n');
    const fs::path output = folder_ / (base + ".pas");
    const std::string templatePath = (folder_ / "corvane.dat").string();
    test::WriteFile(templatePath, "program $NOMBREPROGRAMA$;");
    if (c.exists) {
        test::WriteFile(output, "the previous program");
    }

    std::string failure;
    try {
        TGenerationRequest request;
        request.payload = TUserText::Typed("Hola");
        request.key = [] { return TUserText::Typed("clave"); };
        request.output =
            TSourceFileOutput{templatePath, [&] { return std::optional((folder_ / (base + ".txt")).string()); }};
        GenerateSource(request, test::FastestEngines());
    } catch (const TCorvaneError& error) {
        failure = test::DescribeFailure(error);
    }

    if (c.failure.empty()) {
        EXPECT_EQ(failure, "");
        EXPECT_EQ(test::ReadFile(output), "program " + base + ";\r\n");
        EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"corvane.dat", base + ".pas"}));
    } else {
        EXPECT_EQ(failure, CreateFailure(output, c.failure));
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"corvane.dat"});
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongNameTest,
                         testing::Values(TLongNameCase{"new_255", 255, false, ""},
                                         TLongNameCase{"existing_255", 255, true, ""},
                                         TLongNameCase{"new_254", 254, false, ""},
                                         TLongNameCase{"existing_248", 248, true, ""},
                                         TLongNameCase{"new_256", 256, false, "File name too long"}),
                         [](const testing::TestParamInfo<TLongNameCase>& row) { return row.param.name; });

// ---- Permissions, checked by an unprivileged user ----

enum class TOwner { Root, User };

struct TPermissionCase {
    const char* name;
    TOwner folderOwner;
    mode_t folderMode;
    std::optional<std::pair<TOwner, mode_t>> file; // owner and mode, when it exists
    std::string failure;
    bool inPlace; // the same inode gets the new content
};

void PrintTo(const TPermissionCase& row, std::ostream* out)
{
    *out << row.name;
}

class PermissionTest : public test::TScratchFolderTest, public testing::WithParamInterface<TPermissionCase> {};

TEST_P(PermissionTest, UnprivilegedUserGetsWhatThePermissionsAllow)
{
    const TPermissionCase& c = GetParam();
    ::chmod(folder_.c_str(), 0755);
    if (!ReachableByOthers(folder_)) {
        GTEST_SKIP() << folder_ << " cannot be reached by an unprivileged user";
    }
    // Handing the files to two owners takes root, as a package build is not.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give the files to another owner";
    }
    const test::TUserIds user = test::UnprivilegedUser();
    const auto chownTo = [&](const fs::path& path, TOwner owner) {
        ASSERT_EQ(owner == TOwner::User ? ::chown(path.c_str(), user.uid, user.gid) : ::chown(path.c_str(), 0, 0), 0);
    };
    const fs::path out = folder_ / "out";
    const fs::path output = out / "Demo.pas";
    fs::create_directory(out);
    chownTo(out, c.folderOwner);
    ASSERT_EQ(::chmod(out.c_str(), c.folderMode), 0);
    struct stat before {};
    if (c.file) {
        test::WriteFile(output, "the previous program");
        chownTo(output, c.file->first);
        ASSERT_EQ(::chmod(output.c_str(), c.file->second), 0);
        before = LinkStatus(output);
    }

    const test::TChildRun run =
        RunInChild(TRunAs::Unprivileged, [&] { ReplaceFileContent(output.string(), "new program"); });
    if (!run.ran) {
        GTEST_SKIP() << run.failure;
    }

    if (!c.failure.empty()) {
        EXPECT_EQ(run.failure, CreateFailure(output, c.failure));
        if (c.file) {
            EXPECT_EQ(test::ReadFile(output), "the previous program");
            EXPECT_EQ(LinkStatus(output).st_ino, before.st_ino);
        }
        EXPECT_EQ(EntriesUnder(out), c.file ? std::vector<std::string>{"Demo.pas"} : std::vector<std::string>{});
        return;
    }
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(test::ReadFile(output), "new program");
    const struct stat after = LinkStatus(output);
    EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace)
        << "inode before " << before.st_ino << ", after " << after.st_ino;
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (c.inPlace) {
        EXPECT_EQ(after.st_uid, before.st_uid);
    }
    EXPECT_EQ(EntriesUnder(out), std::vector<std::string>{"Demo.pas"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PermissionTest,
    testing::Values(
        // The folder would take the rename: only the file's own permission
        // can refuse it.
        TPermissionCase{
            "read_only_file_in_own_folder", TOwner::User, 0755, {{TOwner::User, 0444}}, "Permission denied", false},
        TPermissionCase{
            "others_file_in_own_folder", TOwner::User, 0755, {{TOwner::Root, 0644}}, "Permission denied", false},
        TPermissionCase{"writable_file_in_others_folder", TOwner::Root, 0755, {{TOwner::User, 0644}}, "", true},
        TPermissionCase{"others_writable_file_in_sticky_folder", TOwner::Root, 01777, {{TOwner::Root, 0666}}, "", true},
        // A file the user owns may be renamed over even in a sticky folder.
        TPermissionCase{"own_file_in_sticky_folder", TOwner::Root, 01777, {{TOwner::User, 0644}}, "", false},
        TPermissionCase{"new_file_in_others_folder", TOwner::Root, 0755, std::nullopt, "Permission denied", false}),
    [](const testing::TestParamInfo<TPermissionCase>& row) { return row.param.name; });

// ---- The temporary file ----

// Where the file system makes unnamed files (O_TMPFILE), the new content
// has no name until the commit, so a process killed outright while writing
// leaves nothing; elsewhere a hidden named file holds it. Either way the
// output changes only at the commit, and a dropped write leaves nothing.
struct TTemporaryCase {
    const char* name;
    bool unnamedRefused;                          // as a file system without O_TMPFILE does
    std::vector<std::string> entriesWhileWriting; // ".corvane-" stands for the hidden name
};

void PrintTo(const TTemporaryCase& row, std::ostream* out)
{
    *out << row.name;
}

// The folder's entries, a hidden temporary file's random part dropped.
std::string EntriesText(const fs::path& folder)
{
    std::string text;
    for (std::string name : EntriesUnder(folder)) {
        if (name.starts_with(".corvane-")) {
            name = ".corvane-";
        }
        text += (text.empty() ? "" : " ") + name;
    }
    return text;
}

std::string EntriesText(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : " ") + name;
    }
    return text;
}

class TemporaryFileTest : public test::TScratchFolderTest, public testing::WithParamInterface<TTemporaryCase> {};

TEST_P(TemporaryFileTest, OutputChangesOnlyAtTheCommit)
{
    const TTemporaryCase& c = GetParam();
    const fs::path output = folder_ / "Demo.pas";
    test::WriteFile(output, "the previous program");
    // In a child: the refusal cannot be undone. It reports what it saw.
    const test::TChildRun run = RunInChild(TRunAs::Root, [&] {
        if (c.unnamedRefused && !test::RefuseUnnamedFiles()) {
            throw std::runtime_error(std::string("cannot refuse unnamed files: ") + std::strerror(errno));
        }
        std::string seen;
        ReplaceFileContent(output.string(), [&](TTextSink& sink) {
            sink.Append("new program");
            seen = EntriesText(folder_) + " | " + test::ReadFile(output);
        });
        seen += " || " + EntriesText(folder_) + " | " + test::ReadFile(output);
        try {
            ReplaceFileContent(output.string(), [](TTextSink& sink) {
                sink.Append("never committed");
                throw std::runtime_error("dropped");
            });
        } catch (const std::exception&) {
        }
        seen += " || " + EntriesText(folder_) + " | " + test::ReadFile(output);
        throw std::runtime_error(seen);
    });
    ASSERT_TRUE(run.ran) << run.failure;
    EXPECT_EQ(run.failure, EntriesText(c.entriesWhileWriting) + " | the previous program" +
                               " || Demo.pas | new program || Demo.pas | new program");
}

INSTANTIATE_TEST_SUITE_P(Kinds, TemporaryFileTest,
                         testing::Values(TTemporaryCase{"unnamed", false, {"Demo.pas"}},
                                         TTemporaryCase{
                                             "named_where_unnamed_unsupported", true, {".corvane-", "Demo.pas"}}),
                         [](const testing::TestParamInfo<TTemporaryCase>& row) { return row.param.name; });

// ---- A new file's permissions ----

// A new output gets 0666 less the umask, as any file the user creates; an
// existing one keeps its own mode whatever the umask. Both for an unnamed
// temporary file and for a named one.
class NewFileModeTest : public test::TScratchFolderTest {};

TEST_F(NewFileModeTest, FollowsTheUmask)
{
    struct {
        mode_t umask;
        std::optional<mode_t> existing;
        mode_t expected;
    } const cases[] = {
        {077, std::nullopt, 0600}, {022, std::nullopt, 0644}, {002, std::nullopt, 0664},
        {0, std::nullopt, 0666},   {077, 0644, 0644},         {0, 0640, 0640},
    };
    for (const bool unnamedRefused : {false, true}) {
        for (const auto& c : cases) {
            const fs::path output = folder_ / "Demo.pas";
            fs::remove(output);
            if (c.existing) {
                test::WriteFile(output, "the previous program");
                ASSERT_EQ(::chmod(output.c_str(), *c.existing), 0);
            }
            // In a child: the umask is the whole process's, and the refusal
            // of unnamed files cannot be undone.
            const test::TChildRun run = RunInChild(TRunAs::Root, [&] {
                if (unnamedRefused && !test::RefuseUnnamedFiles()) {
                    throw std::runtime_error(std::string("cannot refuse unnamed files: ") + std::strerror(errno));
                }
                ::umask(c.umask);
                ReplaceFileContent(output.string(), "new program");
            });
            ASSERT_TRUE(run.ran) << run.failure;
            EXPECT_EQ(run.failure, "");
            EXPECT_EQ(LinkStatus(output).st_mode & 07777, c.expected)
                << (unnamedRefused ? "named" : "unnamed") << ", umask " << std::oct << c.umask << ": mode "
                << (LinkStatus(output).st_mode & 07777);
        }
    }
}

} // namespace
} // namespace corvane
