// SPDX-License-Identifier: MIT
// A scratch folder per test, a working-folder guard, whole-file reads and
// writes, the system's own words for file errors, and a place where writes
// fail part-way as on a full disk.
#pragma once

#include "Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace corvane::test {

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline unsigned long ProcessId()
{
#ifdef _WIN32
    return ::GetCurrentProcessId();
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

// Failure reasons as this system words them (in its language, too): the
// expected messages are built from them at run time.
#ifdef _WIN32
inline std::string FileNotFoundText()
{
    return platform::SystemErrorText(ERROR_FILE_NOT_FOUND);
}
inline std::string FolderNotFoundText()
{
    return platform::SystemErrorText(ERROR_PATH_NOT_FOUND);
}
// Windows opens no folder as a file, nor replaces one, and says so.
inline std::string IsAFolderText()
{
    return platform::SystemErrorText(ERROR_ACCESS_DENIED);
}
inline std::string AccessDeniedText()
{
    return platform::SystemErrorText(ERROR_ACCESS_DENIED);
}
#else
inline std::string FileNotFoundText()
{
    return platform::SystemErrorText(ENOENT);
}
inline std::string FolderNotFoundText()
{
    return platform::SystemErrorText(ENOENT);
}
inline std::string IsAFolderText()
{
    return platform::SystemErrorText(EISDIR);
}
inline std::string AccessDeniedText()
{
    return platform::SystemErrorText(EACCES);
}
#endif

inline std::vector<std::string> FolderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class TScratchFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A parameterised test's name holds a "/", which must not make the
        // folder a nested one that TearDown would leave behind.
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        folder_ = std::filesystem::temp_directory_path() / ("corvane-" + std::to_string(ProcessId()) + "-" + name);
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::vector<std::string> FolderEntries() const { return test::FolderEntries(folder_); }

    std::filesystem::path folder_;
};

// Makes folder the working folder while it lives, so that a file written to
// a relative path by mistake shows up in a test's listing.
class TWorkingFolder {
public:
    explicit TWorkingFolder(const std::filesystem::path& folder) : saved_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    TWorkingFolder(const TWorkingFolder&) = delete;
    TWorkingFolder& operator=(const TWorkingFolder&) = delete;
    ~TWorkingFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(saved_, ignored);
    }

private:
    std::filesystem::path saved_;
};

// More bytes than a full disk of these tests takes.
constexpr std::size_t MoreThanAFullDiskTakes = 512 * 1024;

#ifndef _WIN32
// Lowers the soft file-size limit with SIGXFSZ ignored, so that writes past
// it fail with EFBIG instead of killing the process; child processes inherit
// both. Restores the two on destruction.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};
#endif

// A folder in which writing fails part-way, as on a full disk, while Fill()'s
// result lives. On POSIX a subfolder of the scratch folder under a file-size
// limit of 8 KiB, which child processes inherit. On Windows a folder on the
// small disk (a 256 KiB tmpfs, reached through Wine's Z: drive) whose path
// the test script puts in CORVANE_TEST_SMALL_DISK, held by one test at a
// time since ctest runs test programs side by side; without it, Available()
// is false and the test is skipped with SkipReason().
class TFullDisk {
public:
    explicit TFullDisk(const std::filesystem::path& scratch)
    {
#ifdef _WIN32
        const char* disk = std::getenv("CORVANE_TEST_SMALL_DISK");
        if (disk == nullptr || *disk == '\0' || !std::filesystem::is_directory(disk)) {
            return;
        }
        lock_ = ::CreateMutexW(nullptr, FALSE, L"corvane-test-small-disk");
        ::WaitForSingleObject(lock_, INFINITE);
        folder_ = std::filesystem::path(disk) / scratch.filename();
#else
        folder_ = scratch / "full-disk";
#endif
        std::filesystem::remove_all(*folder_);
        std::filesystem::create_directory(*folder_);
    }
    TFullDisk(const TFullDisk&) = delete;
    TFullDisk& operator=(const TFullDisk&) = delete;
    ~TFullDisk()
    {
        if (folder_) {
            std::error_code ignored;
            std::filesystem::remove_all(*folder_, ignored);
        }
#ifdef _WIN32
        if (lock_ != nullptr) {
            ::ReleaseMutex(lock_);
            ::CloseHandle(lock_);
        }
#endif
    }

    bool Available() const
    {
        return folder_.has_value();
    }
    static std::string SkipReason()
    {
        return "no small disk to fill: tools/test-windows.sh mounts one and names it in CORVANE_TEST_SMALL_DISK";
    }
    const std::filesystem::path& Folder() const
    {
        return *folder_;
    }

#ifdef _WIN32
    struct TFull {};
    TFull Fill() const
    {
        return {};
    }
#else
    TFileSizeLimit Fill() const
    {
        return TFileSizeLimit(8192);
    }
#endif

private:
    std::optional<std::filesystem::path> folder_;
#ifdef _WIN32
    HANDLE lock_ = nullptr;
#endif
};

} // namespace corvane::test
