// Device interfaces from the device table's "usb" rows, events, and the
// overlapped transfers of their pipes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/core/clock.h"
#include "platform/core/error.h"
#include "platform/core/event.h"
#include "platform/setup/setupapi.h"
#include "platform/sim/simsystem.h"
#include "platform/sim/usbpipe.h"

namespace {

// kPrintClass is the interface class asked for throughout, and kPath is the device path expected
// for the row found.
constexpr GUID kPrintClass = {0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};
const std::string kPath = "\\\\?\\usb#vid_1234&pid_5678#ABC123#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

class Interfaces : public ::testing::Test {
protected:
    // Writes the device table under the machine's root with two "usb" rows of different interface
    // classes, both served from the same pipes directory; the enumeration below finds exactly one
    // of them.
    void SetUp() override {
        pipes = machine_->Root() / "pipes";
        std::filesystem::create_directories(pipes);
        nlohmann::json rows = nlohmann::json::array();
        rows.push_back({{"path", kPath}, {"interface", "{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}"}, {"pipes", pipes.string()}});
        rows.push_back({{"path", "\\\\?\\usb#vid_9999&pid_0001#Z#{36fc9e60-c465-11cf-8056-444553540000}"},
                        {"interface", "{36FC9E60-C465-11CF-8056-444553540000}"},
                        {"pipes", pipes.string()}});
        std::ofstream(machine_->Root() / "devices.json") << nlohmann::json{{"usb", rows}}.dump();
    }
    qx::sim::TempSimSystem machine_;
    std::filesystem::path pipes;
    // The manual clock is installed for the whole test, so a timed wait on an unsignalled event
    // advances it: a 100 ms wait leaves NowMs at 100.
    std::shared_ptr<qx::core::ManualClock> manual = std::make_shared<qx::core::ManualClock>();
    qx::core::ScopedClock clock{manual};
};

TEST_F(Interfaces, EnumeratedOneByOneWithTheirPaths) {
    HDEVINFO set = SetupDiGetClassDevsA(&kPrintClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVICE_INTERFACE_DATA data{};
    // A cbSize of 24 is refused before any lookup, and the full size is accepted; index 1 lies
    // past the single matching row, so it reports ERROR_NO_MORE_ITEMS.
    data.cbSize = 24;
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &kPrintClass, 0, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    data.cbSize = sizeof data;
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &kPrintClass, 0, &data));
    EXPECT_TRUE(data.InterfaceClassGuid == kPrintClass);
    SP_DEVICE_INTERFACE_DATA past{};
    past.cbSize = sizeof past;
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &kPrintClass, 1, &past));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);

    // The size call, then the detail with the fixed part's size in cbSize.
    DWORD need = 0;
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &need, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // need counts 4 bytes ahead of the path, the path itself and its terminating zero.
    EXPECT_EQ(need, 4 + kPath.size() + 1);
    // A vector of DWORDs keeps the buffer aligned for the structure and gives it need times 4
    // bytes, more than need.
    std::vector<DWORD> buffer(need);
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(buffer.data());
    detail->cbSize = need;
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set, &data, detail, need, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    // cbSize must be the fixed size 8, not the buffer's size; even with cbSize right, a length one
    // byte short of need still fails as insufficient.
    detail->cbSize = 8;
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set, &data, detail, need - 1, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailA(set, &data, detail, need, nullptr, nullptr));
    EXPECT_EQ(std::string(detail->DevicePath), kPath);
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));

    // Only the enumerator's devices.
    HDEVINFO none = SetupDiGetClassDevsA(&kPrintClass, "USBPRINT", nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    // No row belongs to the USBPRINT enumerator, so index 0 already reports ERROR_NO_MORE_ITEMS.
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(none, nullptr, &kPrintClass, 0, &past));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    SetupDiDestroyDeviceInfoList(none);
}

TEST_F(Interfaces, EventsSignalAndReset) {
    // The manual-reset event starts unsignalled, and the auto-reset event starts signalled.
    HANDLE manualReset = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE autoReset = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manualReset, 100), WAIT_TIMEOUT);
    EXPECT_EQ(manual->NowMs(), 100u);
    EXPECT_TRUE(SetEvent(manualReset));
    // A manual-reset event stays signalled through any number of waits until ResetEvent; an
    // auto-reset event is cleared by the first wait that succeeds.
    EXPECT_EQ(WaitForSingleObject(manualReset, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manualReset, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(manualReset));
    EXPECT_EQ(WaitForSingleObject(manualReset, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);
    CloseHandle(manualReset);
    CloseHandle(autoReset);
    // Once closed, the handle is invalid for SetEvent too.
    EXPECT_FALSE(SetEvent(manualReset));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Interfaces, APendingTransferCompletesInTheWaitOrIsCancelled) {
    // The pipe is a FIFO named PIPE00 in the pipes directory; it is opened below both as "pipe00"
    // and as "PIPE00", so the pipe name matches regardless of case.
    ASSERT_EQ(::mkfifo((pipes / "PIPE00").string().c_str(), 0600), 0);
    HANDLE pipe = CreateFileA((kPath + "\\pipe00").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED ov{};
    ov.hEvent = event;
    char buffer[8] = {};
    DWORD n = 5;
    // With no data, the overlapped read returns FALSE with ERROR_IO_PENDING and sets the count to
    // 0, replacing the 5 put there beforehand.
    EXPECT_FALSE(ReadFile(pipe, buffer, sizeof buffer, &n, &ov));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    EXPECT_EQ(n, 0u);
    // A non-waiting GetOverlappedResult on a pending read reports ERROR_IO_INCOMPLETE.
    EXPECT_FALSE(GetOverlappedResult(pipe, &ov, &n, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
    EXPECT_EQ(WaitForSingleObject(event, 20), WAIT_TIMEOUT);
    // Bytes that arrive meanwhile complete it inside the next wait.
    std::ofstream(pipes / "PIPE00", std::ios::binary) << "abc";
    EXPECT_EQ(WaitForSingleObject(event, 1000), WAIT_OBJECT_0);
    // The read is already done, so the waiting call returns at once with 3 bytes, though the
    // buffer holds 8.
    EXPECT_TRUE(GetOverlappedResult(pipe, &ov, &n, TRUE));
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    // A second read waits for nothing and is cancelled.
    EXPECT_FALSE(ReadFile(pipe, buffer, sizeof buffer, &n, &ov));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    // CancelIo ends the pending read: the event is signalled, and the result reports
    // ERROR_OPERATION_ABORTED with no bytes.
    EXPECT_TRUE(CancelIo(pipe));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(GetOverlappedResult(pipe, &ov, &n, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    EXPECT_EQ(n, 0u);
    CloseHandle(event);
    CloseHandle(pipe);
    // Opened without FILE_FLAG_OVERLAPPED, a read waits for its bytes.
    HANDLE plain = CreateFileA((kPath + "\\PIPE00").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                               nullptr);
    ASSERT_NE(plain, INVALID_HANDLE_VALUE);
    // The writer sleeps 20 ms in real time, not on the manual clock, so the plain ReadFile must
    // block until the bytes arrive, and it returns 3.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ofstream(pipes / "PIPE00", std::ios::binary) << "xyz";
    });
    EXPECT_TRUE(ReadFile(plain, buffer, sizeof buffer, &n, nullptr));
    writer.join();
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(std::string(buffer, 3), "xyz");
    CloseHandle(plain);
    // A pipe of an interface the table does not have is no file.
    EXPECT_EQ(CreateFileA("\\\\?\\usb#vid_0000&pid_0000#Q#{x}\\PIPE00", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED, nullptr),
              INVALID_HANDLE_VALUE);
}

}  // namespace
