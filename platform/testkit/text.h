// UTF-8 <-> UTF-16 for the test kit's texts (scripts and transcripts are
// UTF-8; the window system keeps UTF-16).
#pragma once

#include <string>

namespace qx::testkit {

std::string Utf8(const std::u16string& s);
std::u16string Utf16(const std::string& s);

}  // namespace qx::testkit
