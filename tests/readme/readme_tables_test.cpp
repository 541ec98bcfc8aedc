// The README's tables of what a label can use, held to the driver's own
// tables: every device font face, every barcode kind with its fields, every
// settings field a job file takes, and nothing the driver does not know.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/common/barcodeparam.h"
#include "driver/render/fonts/devfont_tables.h"
#include "platform/core/text.h"
#include "tools/qxprint/job/fields.h"

namespace {

std::string ReadReadme() {
    std::ifstream in(std::string(QX_SOURCE_DIR) + "/README.md", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of the section under this heading, up to the next heading.
std::vector<std::string> Section(const std::string& readme, const std::string& heading) {
    std::istringstream in(readme);
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("#", 0) == 0) {
            if (inside) break;
            inside = line == heading;
            continue;
        }
        if (inside) lines.push_back(line);
    }
    return lines;
}

// The cells of a table row ("| a | b |"); empty for any other line and for
// the header's rule.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    if (line.rfind("|", 0) != 0 || line.rfind("|---", 0) == 0) return cells;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '|') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

// The `quoted` spans of a text.
std::vector<std::string> Spans(const std::string& text) {
    std::vector<std::string> spans;
    for (size_t at = text.find('`'); at != std::string::npos; at = text.find('`', at)) {
        size_t end = text.find('`', at + 1);
        if (end == std::string::npos) break;
        spans.push_back(text.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return spans;
}

TEST(ReadmeTables, DeviceFontFacesAreTheDriversOwn) {
    const std::vector<std::string> lines = Section(ReadReadme(), "### Device font faces");
    ASSERT_FALSE(lines.empty());
    std::multiset<std::string> listed;
    for (const std::string& line : lines) {
        std::vector<std::string> cells = Cells(line);
        if (cells.empty()) continue;
        for (const std::string& face : Spans(cells[0])) listed.insert(face);
    }
    std::multiset<std::string> faces;
    for (const DEVFONTENTRY* table : {DevFontTable, ControlFontTable})
        for (const DEVFONTENTRY* e = table; e->Flag != FONTROW_END && e->Id != kFontTableEndId; ++e)
            faces.insert(qx::core::ToUtf8(std::u16string(e->FaceName)));
    EXPECT_EQ(listed, faces);
}

TEST(ReadmeTables, BarcodeKindsWithTheirFields) {
    const std::vector<std::string> lines = Section(ReadReadme(), "### Barcode kinds");
    std::set<WORD> rows;
    for (const std::string& line : lines) {
        std::vector<std::string> cells = Cells(line);
        if (cells.size() < 3 || cells[0].find_first_of("0123456789") == std::string::npos) continue;
        const WORD kind = WORD(std::stoi(cells[0]));
        SCOPED_TRACE(kind);
        EXPECT_TRUE(rows.insert(kind).second) << "a second row";
        const BARPARAMFIELD* fields = FindBarParamFields(kind);
        ASSERT_NE(fields, nullptr) << "no such kind";
        // Every kind takes the common head; the row names the rest.
        std::vector<std::string> expected;
        for (const BARPARAMFIELD* f = fields; f->Name != nullptr; ++f)
            if (f->Offset > barparam::Unit) expected.push_back(f->Name);
        std::vector<std::string> named;
        for (const std::string& span : Spans(cells[2])) named.push_back(span);
        EXPECT_EQ(named, expected);
    }
    std::set<WORD> kinds;
    for (const BARPARAMKIND* k = BarParamKinds; k->Fields != nullptr; ++k) kinds.insert(k->Kind);
    EXPECT_EQ(rows, kinds);
}

// Every field name of a record and of the records it holds.
void CollectFields(const qxprint::RecordDesc& record, std::set<std::string>& names) {
    for (const qxprint::FieldDesc& f : record.fields) {
        names.insert(std::string(f.name));
        if (f.record) CollectFields(*f.record, names);
    }
}

TEST(ReadmeTables, SettingNamesAreTheJobFilesFields) {
    const std::vector<std::string> lines = Section(ReadReadme(), "### Setting names");
    std::set<std::string> listed;
    for (const std::string& line : lines) {
        std::vector<std::string> cells = Cells(line);
        if (cells.empty() || cells[0].find('`') == std::string::npos) continue;
        for (const std::string& name : Spans(cells[0])) EXPECT_TRUE(listed.insert(name).second) << name << " twice";
    }
    std::set<std::string> fields;
    CollectFields(qxprint::ImageRecord(), fields);
    EXPECT_EQ(listed, fields);
}

}  // namespace
