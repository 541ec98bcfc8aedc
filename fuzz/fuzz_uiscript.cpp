// UI scripts are written by testers and tools: any bytes are read as a
// script or refused with a reason, never an abort or a stack overflow.
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/testkit/testkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qx::testkit::Session session;
    try {
        qx::testkit::LoadUiScript(session,
                                  qx::testkit::ParseUiScript(std::string_view(reinterpret_cast<const char*>(data), size)));
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
