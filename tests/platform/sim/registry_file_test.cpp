// The registry file: saved once per batch of changes, atomically and durably;
// a file that cannot be read is reported and left as it is.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sim/registry.h"
#include "platform/sim/rootfiles.h"
#include "platform/sim/simsystem.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A machine folder of the test's own, removed afterwards.
struct RootDir {
    fs::path path = fs::temp_directory_path() /
                    ("qxregfile-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
    fs::path File() const { return path / "registry.json"; }
    RootDir() { fs::create_directories(path); }
    ~RootDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

LSTATUS SetDword(HKEY key, const char16_t* name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
}

DWORD ReadDword(const char16_t* path, const char16_t* name) {
    HKEY key = nullptr;
    DWORD value = 0, size = 4;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0xFFFFFFFF;
    if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
        value = 0xFFFFFFFF;
    RegCloseKey(key);
    return value;
}

// Runs `save` with files limited to 16 bytes, as on a full disk.
LSTATUS OnAFullDisk(const std::function<LSTATUS()>& save) {
    rlimit old{};
    if (::getrlimit(RLIMIT_FSIZE, &old) != 0) return LSTATUS(-1);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 16;
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return LSTATUS(-1);
    LSTATUS result = save();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    return result;
}

// Every change outside a batch is in the file when its call returns, even
// through a root key with no handle to close; the file is not indented.
TEST(RegistryFile, EveryChangeIsSavedBeforeItsCallReturns) {
    RootDir root;
    {
        qx::sim::SimSystem sys(root.path);
        sys.MakeCurrent();
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Each", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        EXPECT_NE(ReadAll(root.File()).find("\"Each\""), std::string::npos);
        for (DWORD i = 0; i < 3; ++i) {
            const std::u16string name = u"V" + std::u16string(1, u'0' + i);
            ASSERT_EQ(SetDword(key, name.c_str(), i), 0);
            EXPECT_NE(ReadAll(root.File()).find("\"V" + std::to_string(i) + "\""), std::string::npos);
        }
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"Root", 0, REG_DWORD, reinterpret_cast<const BYTE*>("\7\0\0\0"), 4),
                  ERROR_SUCCESS);
        const std::string saved = ReadAll(root.File());
        EXPECT_NE(saved.find("\"Root\""), std::string::npos);
        EXPECT_EQ(saved.find('\n'), std::string::npos) << "indented";
    }
    qx::sim::SimSystem again(root.path);
    again.MakeCurrent();
    EXPECT_EQ(ReadDword(u"SOFTWARE\\Each", u"V2"), 2u);
    EXPECT_EQ(ReadDword(u"", u"Root"), 7u);
}

// On a full disk each changing call answers ERROR_DISK_FULL, the old file
// stays byte for byte with nothing beside it, and the change is not kept:
// neither this run nor a later one sees it, and with room again the same
// call goes through.
TEST(RegistryFile, AChangeThatCannotBeSavedFailsAndIsNotKept) {
    RootDir root;
    qx::sim::SimSystem sys(root.path);
    sys.MakeCurrent();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Full\\Leaf", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"Old", 1), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // Each change, and how the registry shows it: 1 when it was made.
    struct Case {
        const char* what;
        std::function<LSTATUS()> change;
        std::function<bool()> made;
    };
    auto keyExists = [](const char16_t* path) {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
        RegCloseKey(k);
        return true;
    };
    auto onLeaf = [](const std::function<LSTATUS(HKEY)>& act) {
        HKEY k = nullptr;
        LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Full\\Leaf", 0, KEY_ALL_ACCESS, &k);
        if (rc == ERROR_SUCCESS) rc = act(k);
        RegCloseKey(k);
        return rc;
    };
    const Case cases[] = {
        {"set a new value", [&] { return onLeaf([](HKEY k) { return SetDword(k, u"New", 2); }); },
         [] { return ReadDword(u"SOFTWARE\\Full\\Leaf", u"New") == 2; }},
        {"change a value", [&] { return onLeaf([](HKEY k) { return SetDword(k, u"Old", 3); }); },
         [] { return ReadDword(u"SOFTWARE\\Full\\Leaf", u"Old") == 3; }},
        {"delete a value", [&] { return onLeaf([](HKEY k) { return RegDeleteValueW(k, u"Old"); }); },
         [] { return ReadDword(u"SOFTWARE\\Full\\Leaf", u"Old") == 0xFFFFFFFF; }},
        {"create keys",
         [] {
             HKEY k = reinterpret_cast<HKEY>(1);
             LSTATUS rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Full\\New\\Deeper", 0, nullptr, 0,
                                          KEY_ALL_ACCESS, nullptr, &k, nullptr);
             if (rc == ERROR_SUCCESS) RegCloseKey(k);
             else EXPECT_EQ(k, nullptr);
             return rc;
         },
         [&] { return keyExists(u"SOFTWARE\\Full\\New"); }},
        {"delete a key", [] { return RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Full\\Leaf"); },
         [&] { return !keyExists(u"SOFTWARE\\Full\\Leaf"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = ReadAll(root.File());
        qx::sim::ResetWriteFailures();
        qx::sim::FailWritesAfter(0);
        EXPECT_EQ(c.change(), LSTATUS(ERROR_DISK_FULL));
        qx::sim::ResetWriteFailures();
        EXPECT_FALSE(c.made());
        EXPECT_EQ(ReadAll(root.File()), before);
        for (const auto& entry : fs::directory_iterator(root.path))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
        {
            qx::sim::SimSystem other(root.path);
            other.MakeCurrent();
            EXPECT_FALSE(c.made()) << "a later run sees it";
        }
        sys.MakeCurrent();
        // Nothing of it is saved by a later change either.
        ASSERT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"Later", 0, REG_DWORD, reinterpret_cast<const BYTE*>("\1\0\0\0"), 4),
                  ERROR_SUCCESS);
        RegDeleteValueW(HKEY_LOCAL_MACHINE, u"Later");
        EXPECT_FALSE(c.made());
    }
    // With room, the same changes go through.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.change(), ERROR_SUCCESS);
        EXPECT_TRUE(c.made());
    }
}

// A RegistryBatch holds every save back until it commits: changes made
// meanwhile save nothing, an inner batch leaves the saving to the outer one,
// Commit saves once, and a batch that ends without committing still saves.
// A commit that fails answers the save's error and keeps none of the batch.
// Writing a value as it stands saves nothing.
TEST(RegistryFile, BatchesSaveOnceAndUnchangedValuesNotAtAll) {
    RootDir root;
    auto inode = [&] {
        struct stat st {};
        return ::lstat(root.File().c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    auto addKey = [](const char16_t* path) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(SetDword(key, u"V", 1), ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    };
    {
        qx::sim::SimSystem sys(root.path);
        sys.MakeCurrent();
        {
            qx::sim::RegistryBatch batch;
            addKey(u"SOFTWARE\\Batch\\A");
            {
                qx::sim::RegistryBatch inner;
                addKey(u"SOFTWARE\\Batch\\B");
                EXPECT_EQ(inner.Commit(), ERROR_SUCCESS);
            }
            EXPECT_FALSE(fs::exists(root.File())) << "saved inside the batch";
            EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
            EXPECT_NE(ReadAll(root.File()).find("\"B\""), std::string::npos);
        }

        const ino_t saved = inode();
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Batch\\A", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        ASSERT_EQ(SetDword(key, u"v", 1), ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        EXPECT_EQ(inode(), saved) << "an unchanged value was saved";
        // The same bytes under another type are a change.
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Batch\\A", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, u"V", 0, REG_BINARY, reinterpret_cast<const BYTE*>("\1\0\0\0"), 4), ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        EXPECT_NE(inode(), saved);

        const std::string before = ReadAll(root.File());
        {
            qx::sim::RegistryBatch batch;
            addKey(u"SOFTWARE\\Batch\\C");
            EXPECT_EQ(OnAFullDisk([&] { return batch.Commit(); }), LSTATUS(ERROR_DISK_FULL));
            EXPECT_EQ(ReadAll(root.File()), before);
            EXPECT_EQ(ReadDword(u"SOFTWARE\\Batch\\C", u"V"), 0xFFFFFFFFu);
        }
        {
            qx::sim::RegistryBatch uncommitted;
            addKey(u"SOFTWARE\\Batch\\D");
        }
    }
    qx::sim::SimSystem again(root.path);
    again.MakeCurrent();
    EXPECT_EQ(ReadDword(u"SOFTWARE\\Batch\\C", u"V"), 0xFFFFFFFFu);
    EXPECT_EQ(ReadDword(u"SOFTWARE\\Batch\\D", u"V"), 1u);
}

// A batch abandoned keeps nothing of its changes, in the file and in what
// this run reads (the generation moves, so what readers kept is read anew).
// An inner batch abandoned dooms the outermost: its changes are dropped at
// once, and its commit answers the inner one's error and keeps nothing,
// changes made after the inner one included, edits of a value too. A call
// refused inside a batch drops nothing by itself. A registry kept in memory
// goes back to the tree its outermost batch began with.
TEST(RegistryFile, ABatchAbandonedKeepsNothing) {
    auto write = [](const char16_t* path, DWORD value) {
        HKEY key = nullptr;
        LSTATUS rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        if (rc == ERROR_SUCCESS) rc = SetDword(key, u"V", value);
        if (key) RegCloseKey(key);
        return rc;
    };
    // Edits the value "E" of SOFTWARE\Kept to `value`.
    auto edit = [](DWORD value) {
        HKEY key = nullptr;
        LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kept", 0, KEY_ALL_ACCESS, &key);
        if (rc == ERROR_SUCCESS)
            rc = qx::sim::EditValue(key, u"E", [value](qx::sim::ValueToEdit& v) {
                const BYTE* bytes = reinterpret_cast<const BYTE*>(&value);
                v = {true, REG_DWORD, std::vector<BYTE>(bytes, bytes + 4)};
            });
        if (key) RegCloseKey(key);
        return rc;
    };
    for (const bool inMemory : {false, true}) {
        for (const bool inner : {false, true}) {
            SCOPED_TRACE(std::string(inMemory ? "kept in memory, " : "") + (inner ? "an inner batch" : "the batch"));
            RootDir root;
            qx::sim::SimSystem sys(root.path);
            sys.MakeCurrent();
            if (inMemory) qx::sim::KeepRegistryInMemory();
            ASSERT_EQ(write(u"SOFTWARE\\Kept", 1), ERROR_SUCCESS);
            const std::string saved = ReadAll(root.File());
            {
                qx::sim::RegistryBatch batch;
                ASSERT_EQ(write(u"SOFTWARE\\Kept", 2), ERROR_SUCCESS);
                ASSERT_EQ(write(u"SOFTWARE\\Made", 1), ERROR_SUCCESS);
                ASSERT_EQ(edit(1), ERROR_SUCCESS);
                EXPECT_EQ(ReadDword(u"SOFTWARE\\Kept", u"E"), 1u);
                const uint64_t generation = qx::sim::RegistryGeneration();
                if (inner) {
                    {
                        qx::sim::RegistryBatch step;
                        ASSERT_EQ(write(u"SOFTWARE\\Inner", 1), ERROR_SUCCESS);
                        step.Abandon(ERROR_ACCESS_DENIED);
                    }
                    EXPECT_NE(qx::sim::RegistryGeneration(), generation);
                    EXPECT_EQ(ReadDword(u"SOFTWARE\\Kept", u"V"), 1u);
                    ASSERT_EQ(write(u"SOFTWARE\\After", 1), ERROR_SUCCESS);
                    EXPECT_EQ(batch.Commit(), LSTATUS(ERROR_ACCESS_DENIED));
                } else {
                    batch.Abandon(ERROR_ACCESS_DENIED);
                    EXPECT_NE(qx::sim::RegistryGeneration(), generation);
                }
            }
            EXPECT_EQ(ReadAll(root.File()), saved);
            EXPECT_EQ(ReadDword(u"SOFTWARE\\Kept", u"V"), 1u);
            EXPECT_EQ(ReadDword(u"SOFTWARE\\Kept", u"E"), 0xFFFFFFFFu);
            for (const char16_t* gone : {u"SOFTWARE\\Made", u"SOFTWARE\\Inner", u"SOFTWARE\\After"})
                EXPECT_EQ(ReadDword(gone, u"V"), 0xFFFFFFFFu);
            // The next batch is saved as usual, a refused call within it too.
            {
                qx::sim::RegistryBatch batch;
                ASSERT_EQ(write(u"SOFTWARE\\Made", 3), ERROR_SUCCESS);
                ASSERT_EQ(edit(3), ERROR_SUCCESS);
                qx::sim::DenyRegistryWrites(u"HKLM\\SOFTWARE\\Locked");
                EXPECT_EQ(write(u"SOFTWARE\\Locked", 1), LSTATUS(ERROR_ACCESS_DENIED));
                qx::sim::ClearRegistryWriteDenials();
                EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
            }
            EXPECT_EQ(ReadDword(u"SOFTWARE\\Made", u"V"), 3u);
            EXPECT_EQ(ReadDword(u"SOFTWARE\\Kept", u"E"), 3u);
            EXPECT_EQ(ReadAll(root.File()) == saved, inMemory);
        }
    }
}

// A machine whose registry is kept in memory (a run's own temporary one)
// writes nothing from then on, not even at its end, and so a full disk
// refuses nothing; its run sees every change, a key that must be new is
// still refused when it exists, and what another run saves meanwhile does
// not replace the run's own registry.
TEST(RegistryFile, ARegistryKeptInMemoryWritesNothingAndKeepsItsOwnTree) {
    RootDir root;
    const std::string saved = [&] {
        qx::sim::SimSystem other(root.path);
        other.MakeCurrent();
        EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"Saved", 0, REG_DWORD, reinterpret_cast<const BYTE*>("\1\0\0\0"), 4),
                  ERROR_SUCCESS);
        return ReadAll(root.File());
    }();
    {
        qx::sim::SimSystem sys(root.path);
        sys.MakeCurrent();
        qx::sim::KeepRegistryInMemory();
        const uint64_t saves = qx::sim::RegistrySaveCount();
        qx::sim::ResetWriteFailures();
        qx::sim::FailWritesAfter(0);
        HKEY key = nullptr;
        ASSERT_EQ(qx::sim::CreateNewKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Mem\\Leaf", KEY_ALL_ACCESS, &key,
                                        ERROR_ALREADY_EXISTS),
                  ERROR_SUCCESS);
        EXPECT_EQ(SetDword(key, u"One", 1), ERROR_SUCCESS);
        {
            qx::sim::RegistryBatch batch;
            EXPECT_EQ(SetDword(key, u"Two", 2), ERROR_SUCCESS);
            EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
        }
        EXPECT_EQ(RegFlushKey(key), ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        HKEY again = nullptr;
        EXPECT_EQ(qx::sim::CreateNewKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Mem\\Leaf", KEY_ALL_ACCESS, &again,
                                        ERROR_ALREADY_EXISTS),
                  LSTATUS(ERROR_ALREADY_EXISTS));
        EXPECT_EQ(again, nullptr);
        qx::sim::ResetWriteFailures();

        {  // another run saves the machine meanwhile
            qx::sim::SimSystem other(root.path);
            other.MakeCurrent();
            EXPECT_EQ(RegDeleteValueW(HKEY_LOCAL_MACHINE, u"Saved"), ERROR_SUCCESS);
        }
        sys.MakeCurrent();
        const std::string byOther = ReadAll(root.File());
        EXPECT_NE(byOther, saved);
        EXPECT_EQ(ReadDword(u"", u"Saved"), 1u);
        EXPECT_EQ(ReadDword(u"SOFTWARE\\Mem\\Leaf", u"One"), 1u);
        EXPECT_EQ(ReadDword(u"SOFTWARE\\Mem\\Leaf", u"Two"), 2u);
        EXPECT_EQ(qx::sim::RegistrySaveCount(), saves);
        EXPECT_EQ(ReadAll(root.File()), byOther);
    }
    qx::sim::SimSystem later(root.path);
    later.MakeCurrent();
    EXPECT_EQ(ReadDword(u"SOFTWARE\\Mem\\Leaf", u"One"), 0xFFFFFFFFu) << "written at the machine's end";
}

// The file is JSON exactly as the JSON library writes it: read and written
// again by the library it gives the same bytes, whatever the names hold,
// also after values were changed and deleted since the last save.
TEST(RegistryFile, TheFileIsTheJsonLibrarysOwnText) {
    RootDir root;
    qx::sim::SimSystem sys(root.path);
    sys.MakeCurrent();
    const std::u16string names[] = {u"plain",           u"quote\" and back\\slash", u"controls \b\t\n\f\r \x01\x1f \x7f",
                                    u"non-ASCII \u00e9 \u65e5\u672c", u"pair \xD83D\xDE00",
                                    u"Zeta",            u"alpha"};
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Text", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    for (size_t i = 0; i < std::size(names); ++i) {
        HKEY sub = nullptr;
        ASSERT_EQ(RegCreateKeyExW(key, names[i].c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(sub), ERROR_SUCCESS);
        std::vector<BYTE> data(i * 3);
        for (size_t b = 0; b < data.size(); ++b) data[b] = BYTE(b * 37 + i);
        DWORD type = i == 0 ? 0xFFFFFFFFu : DWORD(i);
        ASSERT_EQ(RegSetValueExW(key, names[i].c_str(), 0, type, data.data(), DWORD(data.size())), ERROR_SUCCESS);
    }
    ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(u"default"), 16), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    std::string text = ReadAll(root.File());
    EXPECT_EQ(nlohmann::json::parse(text).dump(), text);

    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Text", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"PLAIN", 0xA1B2C3D4), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueW(key, u"zeta"), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyW(key, u"alpha"), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    text = ReadAll(root.File());
    EXPECT_EQ(nlohmann::json::parse(text).dump(), text);
    EXPECT_NE(text.find("{\"data\":\"d4c3b2a1\",\"name\":\"plain\",\"type\":4}"), std::string::npos);
    EXPECT_EQ(text.find("Zeta"), text.rfind("Zeta")) << "the deleted value is still saved";
    EXPECT_EQ(text.find("alpha"), text.rfind("alpha")) << "the deleted key is still saved";
}

TEST(RegistryFile, KeysNestAtMost512Levels) {
    RootDir root;
    std::u16string path = u"SOFTWARE";
    for (int i = 1; i < 512; ++i) path += u"\\k";
    {
        qx::sim::SimSystem sys(root.path);
        sys.MakeCurrent();
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(SetDword(key, u"Deep", 5), ERROR_SUCCESS);
        HKEY deeper = nullptr;
        EXPECT_EQ(RegCreateKeyExW(key, u"one-too-many", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deeper, nullptr),
                  ERROR_INVALID_PARAMETER);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
    qx::sim::SimSystem again(root.path);
    again.MakeCurrent();
    EXPECT_EQ(ReadDword(path.c_str(), u"Deep"), 5u);
}

std::string NestedKeys(int levels) {
    std::string text = "{\"HKEY_LOCAL_MACHINE\":{\"name\":\"HKEY_LOCAL_MACHINE\",\"keys\":[";
    for (int i = 0; i < levels; ++i) text += "{\"name\":\"k\",\"keys\":[";
    for (int i = 0; i < levels; ++i) text += "]}";
    return text + "]}}";
}

// Files that are not a registry: the machine says so on standard error,
// refuses every call with ERROR_BADDB, and leaves the file as it is.
TEST(RegistryFile, UnreadableFilesAreReportedAndLeftAlone) {
    const std::string good = "{\"HKEY_LOCAL_MACHINE\":{\"name\":\"HKEY_LOCAL_MACHINE\",\"values\":[{\"name\":\"V\","
                             "\"type\":4,\"data\":\"07000000\"}]}}";
    // A machine hive holding `keys` (the JSON of its list of keys).
    const auto hive = [](const std::string& keys) {
        return [text = R"({"HKEY_LOCAL_MACHINE":{"name":"HKEY_LOCAL_MACHINE","keys":[)" + keys + "]}}"](
                   const fs::path& f) { std::ofstream(f) << text; };
    };
    const std::string v7 = R"({"name":"V","type":4,"data":"07000000"})";
    const std::string v8 = R"({"name":"v","type":4,"data":"08000000"})";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* why;
    } cases[] = {
        {"directory", [](const fs::path& f) { fs::create_directory(f); }, "not a regular file"},
        {"fifo", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "not a regular file"},
        {"nested 100000 deep", [](const fs::path& f) { std::ofstream(f) << NestedKeys(100000); }, "deeper than 512"},
        {"nested 513 deep", [](const fs::path& f) { std::ofstream(f) << NestedKeys(513); }, "deeper than 512"},
        {"truncated", [&](const fs::path& f) { std::ofstream(f) << good.substr(0, good.size() - 3); }, "damaged"},
        {"not json", [](const fs::path& f) { std::ofstream(f) << std::string("\x00\x01garbage", 9); }, "damaged"},
        {"odd data", [&](const fs::path& f) { std::ofstream(f) << std::string(good).replace(good.find("07000000"), 8, "0700000"); },
         "odd number"},
        {"data not hex", [&](const fs::path& f) { std::ofstream(f) << std::string(good).replace(good.find("07000000"), 2, "zz"); },
         "not hexadecimal"},
        {"type not a number", [&](const fs::path& f) { std::ofstream(f) << std::string(good).replace(good.find("4,"), 1, "\"4\""); },
         "no valid type"},
        {"keys not a list", [](const fs::path& f) { std::ofstream(f) << "{\"HKEY_USERS\":{\"keys\":7}}"; }, "wrong type"},
        {"another object", [](const fs::path& f) { std::ofstream(f) << R"({"hello": 1})"; }, "\"hello\" is no hive"},
        {"a hive and more", [&](const fs::path& f) { std::ofstream(f) << good.substr(0, good.size() - 1) + R"(,"kind":"x"})"; },
         "\"kind\" is no hive"},
        {"no hive", [](const fs::path& f) { std::ofstream(f) << "{}"; }, "it holds no hive"},
        // Keys and values that no call could tell apart or name: read as
        // one, the next save would write one of them alone.
        {"a key twice", hive(R"({"name":"SOFTWARE","keys":[{"name":"A"}]},{"name":"software","values":[)" + v7 + "]}"),
         "damaged): HKEY_LOCAL_MACHINE holds two keys named \"software\""},
        {"a key twice deeper",
         hive(R"({"name":"SOFTWARE","keys":[{"name":"Zepa","keys":[{"name":"Q"},{"name":"R"},{"name":"q"}]}]})"),
         "damaged): HKEY_LOCAL_MACHINE\\SOFTWARE\\Zepa holds two keys named \"q\""},
        {"a value twice", hive(R"({"name":"SOFTWARE","values":[)" + v7 + "," + v8 + "]}"),
         "damaged): HKEY_LOCAL_MACHINE\\SOFTWARE holds two values named \"V\""},
        {"a key without a name", hive(R"({"name":"SOFTWARE","keys":[{"values":[)" + v7 + "]}]}"),
         "damaged): HKEY_LOCAL_MACHINE\\SOFTWARE holds a key named \"\""},
        {"a backslash in a key's name", hive(R"({"name":"SOFTWARE\\Zepa"})"),
         "damaged): HKEY_LOCAL_MACHINE holds a key named \"SOFTWARE\\\\Zepa\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RootDir root;
        c.make(root.File());
        struct stat before {};
        ASSERT_EQ(::lstat(root.File().c_str(), &before), 0);
        std::string bytes = fs::is_regular_file(root.File()) ? ReadAll(root.File()) : "";

        ::testing::internal::CaptureStderr();
        {
            qx::sim::SimSystem sys(root.path);
            sys.MakeCurrent();
            HKEY key = nullptr;
            EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &key), ERROR_BADDB);
            EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                      nullptr),
                      ERROR_BADDB);
            EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"V", 0, REG_BINARY, nullptr, 0), ERROR_BADDB);
            EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
        }
        std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find(root.File().string()), std::string::npos) << message;
        EXPECT_NE(message.find(c.why), std::string::npos) << message;

        struct stat after {};
        ASSERT_EQ(::lstat(root.File().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (!bytes.empty()) {
            EXPECT_EQ(ReadAll(root.File()), bytes);
        }
    }
}

// What the calls tell apart loads, and a save keeps all of it: one name at
// two levels or in two hives, one value name in two keys, names that differ
// in the case of letters beyond ASCII, and hives whose own name is not their
// member's.
TEST(RegistryFile, KeysAndValuesTheCallsTellApartAreAllKept) {
    RootDir root;
    std::ofstream(root.File()) << R"({"HKEY_LOCAL_MACHINE":{"name":"elsewhere","keys":[
      {"name":"SOFTWARE","values":[{"name":"V","type":4,"data":"07000000"}],"keys":[
        {"name":"software","values":[{"name":"V","type":4,"data":"08000000"}]},
        {"name":"\u00c9","values":[{"name":"V","type":4,"data":"09000000"}]},
        {"name":"\u00e9","values":[{"name":"V","type":4,"data":"0a000000"}]}]}]},
      "HKEY_USERS":{"keys":[{"name":"SOFTWARE"}]}})";
    const auto expectAll = [] {
        EXPECT_EQ(ReadDword(u"SOFTWARE", u"V"), 7u);
        EXPECT_EQ(ReadDword(u"SOFTWARE\\SOFTWARE", u"v"), 8u);
        EXPECT_EQ(ReadDword(u"SOFTWARE\\\u00c9", u"V"), 9u);
        EXPECT_EQ(ReadDword(u"SOFTWARE\\\u00e9", u"V"), 10u);
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_USERS, u"software", 0, KEY_READ, &key), ERROR_SUCCESS);
        RegCloseKey(key);
    };
    {
        qx::sim::SimSystem sys(root.path);
        sys.MakeCurrent();
        expectAll();
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        EXPECT_EQ(SetDword(key, u"W", 1), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    qx::sim::SimSystem again(root.path);
    again.MakeCurrent();
    expectAll();
    EXPECT_EQ(ReadDword(u"SOFTWARE", u"W"), 1u);
}

// Mending the file brings the registry back without restarting the machine.
TEST(RegistryFile, AMendedFileIsReadAgain) {
    RootDir root;
    std::ofstream(root.File()) << "{";
    ::testing::internal::CaptureStderr();
    qx::sim::SimSystem sys(root.path);
    sys.MakeCurrent();
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_READ, &key), ERROR_BADDB);
    ::testing::internal::GetCapturedStderr();
    fs::remove(root.File());
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_regular_file(root.File()));
}

}  // namespace
