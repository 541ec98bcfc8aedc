/*
 * Tests the simulated file layer through Win32-style calls. Each test builds a fresh
 * TempSimSystem, seeds host files with WriteHostFile under Windows paths, drives the calls, and
 * checks both the returned value and GetLastError, reading the host side back with ReadHostFile.
 * Failure cases run from tables traced with SCOPED_TRACE, and OpenHandleCount catches handles left
 * open. FailWritesAfter makes writes fail with ERROR_DISK_FULL and is reset before the checks that
 * follow it. Paths are matched ignoring case, while names come back as stored.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/core/handles.h"
#include "platform/sim/files.h"
#include "platform/sim/rootfiles.h"
#include "sim_test_util.h"

using qx::sim::TempSimSystem;
using qx::sim::testing::ReadHostFile;
using qx::sim::testing::WriteHostFile;

namespace {

// Shares reading, so a second reader may open alongside.
HANDLE OpenRead(const char16_t* path) {
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(SimFiles, OpenFailuresSetWindowsErrors) {
    TempSimSystem sys;
    WriteHostFile(*sys, u"C:\\data\\there.bin", "x");
    // A FIFO on the host is neither file nor folder; opening it is expected to fail with
    // ERROR_ACCESS_DENIED, as opening a folder does.
    ASSERT_EQ(::mkfifo(sys->HostPath(std::u16string_view(u"C:\\data\\pipe")).c_str(), 0600), 0);
    struct Case {
        const char16_t* path;
        DWORD access;
        DWORD disposition;
        DWORD error;
    } const cases[] = {
        {u"C:\\data\\missing.bin", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {u"C:\\nofolder\\x.bin", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {u"C:\\nofolder\\x.bin", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {u"C:\\data", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {u"C:\\data\\there.bin", GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS},
        {u"C:\\data\\pipe", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {u"", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // char16_t paths do not print, so the trace shows the path's length, 0 for the empty case.
        SCOPED_TRACE(std::u16string(c.path).size());
        // Cleared first so each error seen comes from the failing call.
        SetLastError(0);
        EXPECT_EQ(CreateFileW(c.path, c.access, 0, nullptr, c.disposition, 0, nullptr), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // No failed open leaves a handle behind.
    EXPECT_EQ(qx::core::OpenHandleCount(), 0u);
}

TEST(SimFiles, ReadsAnExistingFileWhateverTheCaseOfItsName) {
    TempSimSystem sys;
    WriteHostFile(*sys, u"C:\\Windows\\System32\\Spool\\Data.BIN", "0123456789");
    size_t handlesBefore = qx::core::OpenHandleCount();
    HANDLE h = OpenRead(u"c:\\windows\\system32\\spool\\data.bin");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), NO_ERROR);

    // Preset so the check proves the high part is written as 0.
    DWORD high = 99;
    EXPECT_EQ(GetFileSize(h, &high), 10u);
    EXPECT_EQ(high, 0u);
    int64_t size = 0;
    EXPECT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size, 10);

    char buf[16] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(h, buf, 4, &got, nullptr));
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::string(buf, got), "0123");
    // Asks for 16 bytes, but only the 6 after "0123" remain.
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(std::string(buf, got), "456789");
    // End of file: success with nothing read.
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(got, 0u);
    // No write access on a read handle.
    EXPECT_FALSE(WriteFile(h, "x", 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
    EXPECT_TRUE(ReadFile(h, buf, 3, &got, nullptr));
    EXPECT_EQ(std::string(buf, got), "234");
    // FILE_END -1 on 10 bytes gives 9. Moving -20 from 9 would reach -11, so that move fails with
    // INVALID_SET_FILE_POINTER and ERROR_NEGATIVE_SEEK.
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_END), 9u);
    EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);

    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(qx::core::OpenHandleCount(), handlesBefore);
    // The closed handle is no longer known, so using it fails with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(ReadFile(h, buf, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(SimFiles, CreatesTruncatesAndAppends) {
    TempSimSystem sys;
    const char16_t* path = u"C:\\Windows\\Temp\\out.txt";
    DWORD put = 0;
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), NO_ERROR);
    EXPECT_TRUE(WriteFile(h, "abcdef", 6, &put, nullptr));
    EXPECT_EQ(put, 6u);
    CloseHandle(h);

    // CREATE_ALWAYS on an existing file empties it and says it existed.
    h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(WriteFile(h, "xy", 2, &put, nullptr));
    CloseHandle(h);

    // A name in another case opens the same file. OPEN_ALWAYS keeps "xy" and reports that the file
    // existed, and writing at the end gives "xyz".
    h = CreateFileA("c:\\windows\\temp\\OUT.TXT", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    SetFilePointer(h, 0, nullptr, FILE_END);
    EXPECT_TRUE(WriteFile(h, "z", 1, &put, nullptr));
    CloseHandle(h);
    EXPECT_EQ(ReadHostFile(*sys, path), "xyz");
}

TEST(SimFiles, ReadOnlyFilesRefuseWriting) {
    TempSimSystem sys;
    const char16_t* path = u"C:\\ro.txt";
    WriteHostFile(*sys, path, "keep");
    EXPECT_EQ(GetFileAttributesW(path) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_TRUE(SetFileAttributesW(path, FILE_ATTRIBUTE_READONLY));
    EXPECT_NE(GetFileAttributesW(path) & FILE_ATTRIBUTE_READONLY, 0u);
    // Read-only blocks both opening for writing and deleting, with ERROR_ACCESS_DENIED, until the
    // attribute is cleared.
    EXPECT_EQ(CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(path));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileW(path));
    EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A missing folder yields ERROR_PATH_NOT_FOUND, while a missing file in an existing folder
    // yields ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(GetFileAttributesW(u"C:\\none\\x"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // The folder is found despite case and reports the directory attribute alone.
    EXPECT_EQ(GetFileAttributesW(u"c:\\WINDOWS"), FILE_ATTRIBUTE_DIRECTORY);
}

// A file the system saves for a program is refused as creating it always
// would be, or stored whole: a save that fails keeps the old file and leaves
// no copy.
TEST(SimFiles, StoredWholeOrRefused) {
    TempSimSystem sys;
    for (const char16_t* path : {u"C:\\data\\old.lnk", u"C:\\data\\ro.lnk", u"C:\\data\\held.lnk"})
        WriteHostFile(*sys, path, "old");
    ASSERT_TRUE(SetFileAttributesW(u"C:\\data\\ro.lnk", FILE_ATTRIBUTE_READONLY));
    // Kept open while the cases run, so held.lnk is in use.
    HANDLE held = OpenRead(u"C:\\data\\held.lnk");
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    struct Case {
        const char16_t* path;
        bool mustBeNew;
        DWORD error;
    } const cases[] = {
        {u"C:\\none\\x.lnk", false, ERROR_PATH_NOT_FOUND},
        {u"C:\\data", false, ERROR_ACCESS_DENIED},
        {u"C:\\data\\ro.lnk", false, ERROR_ACCESS_DENIED},
        {u"C:\\data\\held.lnk", false, ERROR_SHARING_VIOLATION},
        {u"C:\\data\\old.lnk", true, ERROR_FILE_EXISTS},
    };
    // Each case is refused before anything is written: a missing folder, a folder, a read-only
    // file, a file open elsewhere, and an existing file when mustBeNew is set.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::u16string(c.path).size());
        EXPECT_FALSE(qx::sim::StoreWholeFile(c.path, "new", c.mustBeNew));
        EXPECT_EQ(GetLastError(), c.error);
    }
    CloseHandle(held);
    // The refused stores left nothing behind: no new file exists, and ro.lnk still holds "old".
    EXPECT_EQ(GetFileAttributesW(u"C:\\none\\x.lnk"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ReadHostFile(*sys, u"C:\\data\\ro.lnk"), "old");

    // With no writes allowed, the replacement fails with ERROR_DISK_FULL and old.lnk keeps "old".
    qx::sim::FailWritesAfter(0);
    EXPECT_FALSE(qx::sim::StoreWholeFile(u"C:\\data\\old.lnk", "new"));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    qx::sim::ResetWriteFailures();
    EXPECT_EQ(ReadHostFile(*sys, u"C:\\data\\old.lnk"), "old");
    // A path in another case replaces old.lnk's contents in full.
    EXPECT_TRUE(qx::sim::StoreWholeFile(u"c:\\DATA\\old.lnk", "new and whole"));
    EXPECT_EQ(ReadHostFile(*sys, u"C:\\data\\old.lnk"), "new and whole");
    // An empty file may be stored new, and it gets FILE_ATTRIBUTE_ARCHIVE alone.
    EXPECT_TRUE(qx::sim::StoreWholeFile(u"C:\\data\\new.lnk", "", true));
    EXPECT_EQ(GetFileAttributesW(u"C:\\data\\new.lnk"), FILE_ATTRIBUTE_ARCHIVE);
    // After all these stores, no name holding ".tmp." is left anywhere under the root.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sys->Root()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
}

TEST(SimFiles, FolderQueries) {
    TempSimSystem sys;
    WCHAR w[MAX_PATH];
    char a[MAX_PATH];
    EXPECT_EQ(GetSystemDirectoryW(w, MAX_PATH), 19u);
    EXPECT_EQ(std::u16string(w), u"C:\\Windows\\System32");
    EXPECT_EQ(GetWindowsDirectoryA(a, MAX_PATH), 10u);
    EXPECT_STREQ(a, "C:\\Windows");
    EXPECT_EQ(GetTempPathA(MAX_PATH, a), 16u);
    EXPECT_STREQ(a, "C:\\Windows\\Temp\\");
    EXPECT_EQ(GetFileAttributesA(a), FILE_ATTRIBUTE_DIRECTORY);

    // A short buffer answers the size needed, terminator included, and is
    // left alone.
    std::memset(a, 'q', sizeof a);
    // 11 = 10 + 1. The calls below give 20 = 19 + 1 with no buffer at all, and 17 = 16 + 1.
    EXPECT_EQ(GetWindowsDirectoryA(a, 10), 11u);
    EXPECT_EQ(a[0], 'q');
    EXPECT_EQ(GetSystemDirectoryW(nullptr, 0), 20u);
    EXPECT_EQ(GetTempPathW(16, w), 17u);

    // The drive letter comes back in upper case, but the rest keeps the case given: "C:\program
    // files", 16 characters, though the root lists Program Files.
    EXPECT_TRUE(SetCurrentDirectoryA("c:\\program files"));
    EXPECT_EQ(GetCurrentDirectoryA(MAX_PATH, a), 16u);
    EXPECT_STREQ(a, "C:\\program files");
    // A missing folder is answered here with ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\nowhere"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(SimFiles, SharingRules) {
    TempSimSystem sys;
    const char16_t* path = u"C:\\shared.bin";
    WriteHostFile(*sys, path, "data");
    auto open = [&](DWORD access, DWORD share) {
        return CreateFileW(path, access, share, nullptr, OPEN_EXISTING, 0, nullptr);
    };
    HANDLE reader = open(GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // Both handles ask only to read and both share reading, so the second open succeeds.
    HANDLE second = open(GENERIC_READ, FILE_SHARE_READ);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    CloseHandle(second);
    struct Case {
        DWORD access, share;
    } const refused[] = {
        {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},  // the reader shares no writing
        {GENERIC_READ, 0},                                    // the newcomer shares no reading
        {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ},
    };
    // Each case conflicts with the open reader and fails with ERROR_SHARING_VIOLATION.
    for (const auto& c : refused) {
        EXPECT_EQ(open(c.access, c.share), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    // A file in use keeps its contents: CREATE_ALWAYS may not empty it.
    EXPECT_EQ(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Deleting a file in use fails the same way, and the contents stay "data".
    EXPECT_FALSE(DeleteFileW(path));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ReadHostFile(*sys, path), "data");

    CloseHandle(reader);
    // Once the reader is closed, even an open that shares nothing succeeds, and the file can be
    // deleted.
    HANDLE writer = open(GENERIC_WRITE, 0);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
    EXPECT_TRUE(DeleteFileW(path));
}

TEST(SimFiles, DeviceNamesAreNoFiles) {
    TempSimSystem sys;
    // With no device table written, a port name is not found rather than opened as a file.
    EXPECT_EQ(CreateFileA("\\\\.\\COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Collects every name a search yields, in order, and stores the error that ended it: the first
// call's error when nothing matched, otherwise the one left after the last FindNextFileA.
// DirectorySearch writes each file's own name as its contents, so a file's size must equal its
// name's length.
std::vector<std::string> FindAll(const char* pattern, DWORD* error) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return names;
    }
    do {
        names.push_back(data.cFileName);
        if (names.back() == "Sub") {
            EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
        }
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            EXPECT_EQ(data.nFileSizeLow, names.back().size());  // each file holds its own name
        }
    } while (FindNextFileA(h, &data));
    *error = GetLastError();
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST(SimFiles, DirectorySearch) {
    TempSimSystem sys;
    for (const char* name : {"b.txt", "A.TXT", "c.ini", "ab.txt.bak"}) {
        std::u16string path = u"C:\\Find\\" + std::u16string(name, name + std::strlen(name));
        WriteHostFile(*sys, path, name);
    }
    ASSERT_TRUE(CreateDirectoryA("C:\\Find\\Sub", nullptr));
    using Names = std::vector<std::string>;
    // Expected names come sorted ignoring case, with "." and ".." first: A.TXT, ab.txt.bak, b.txt,
    // c.ini, Sub. "*.txt" leaves out ab.txt.bak, "?.t*" takes only one-letter names, and a pattern
    // ending in a backslash matches nothing.
    struct Case {
        const char* pattern;
        Names names;
        DWORD error;
    } const cases[] = {
        {"c:\\find\\*.txt", {"A.TXT", "b.txt"}, ERROR_NO_MORE_FILES},
        {"C:\\Find\\*", {".", "..", "A.TXT", "ab.txt.bak", "b.txt", "c.ini", "Sub"}, ERROR_NO_MORE_FILES},
        {"C:\\Find\\*.*", {".", "..", "A.TXT", "ab.txt.bak", "b.txt", "c.ini", "Sub"}, ERROR_NO_MORE_FILES},
        {"C:\\Find\\?.t*", {"A.TXT", "b.txt"}, ERROR_NO_MORE_FILES},
        {"C:\\FIND\\B.TXT", {"b.txt"}, ERROR_NO_MORE_FILES},  // the stored name comes back
        {"C:\\Find\\none.txt", {}, ERROR_FILE_NOT_FOUND},
        {"C:\\Nowhere\\*", {}, ERROR_PATH_NOT_FOUND},
        {"C:\\Find\\", {}, ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        DWORD error = 0;
        EXPECT_EQ(FindAll(c.pattern, &error), c.names);
        EXPECT_EQ(error, c.error);
    }
    // A drive's root has no "." and "..".
    DWORD error = 0;
    // The root lists the simulated machine's own folders next to Find.
    EXPECT_EQ(FindAll("C:\\*", &error), (Names{"Find", "Program Files", "ProgramData", "Windows"}));

    WIN32_FIND_DATAA data;
    // After FindClose the handle is gone, so FindNextFileA and a second FindClose both fail.
    HANDLE h = FindFirstFileExA("C:\\Find\\c.ini", FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FindClose(h));
    EXPECT_FALSE(FindNextFileA(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(h));
}

TEST(SimFiles, CreateDirectory) {
    TempSimSystem sys;
    EXPECT_TRUE(CreateDirectoryW(u"C:\\Program Files\\New", nullptr));
    // Creating a folder that exists under another case fails with ERROR_ALREADY_EXISTS.
    EXPECT_FALSE(CreateDirectoryW(u"C:\\program files\\NEW", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Missing parents are not made, so C:\a\b fails with ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(CreateDirectoryW(u"C:\\a\\b", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
