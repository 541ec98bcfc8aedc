// The values the driver offers for the settings it prints with, as one table
// of rules: the copy count it announces, the papers, the rows of its option
// tables, the ranges of the edits of its pages and the label sizes of the
// paper registration dialog. A value outside them would print some other
// label than the one asked for (the driver takes a row it does not know as
// the table's first, a count as its 16 bits, a label size as it stands), so
// every reader of stored or asked-for settings holds them to this table.
#pragma once

#include <string>
#include <vector>

#include "driver/common/devmode.h"

// The record of an image a setting lies in.
enum class SettingRecord { Devmode, FreePaper, RegisteredPaper };

// The registered papers a check covers: every one (settings kept as a whole),
// or the one PaperID chooses (the settings a job prints with).
enum class PaperCheck { All, Chosen };

struct SettingFault {
    SettingRecord record = SettingRecord::Devmode;
    int paper = -1;       // the registered paper's index
    std::string member;   // the field ("Copies", "LabelWidth"), or the sum at fault
    // The fields whose values make the fault (the member's own, and the
    // paper's Unit or the sizes a sum adds).
    std::vector<std::string> fields;
    std::string value;    // as stored; a length judged in 0.1 mm from another unit also in 0.1 mm
    std::string valid;    // what the driver takes: "1 to 32767"
    // The driver prints such a value as the mechanism takes it (a MoveMode
    // the mechanism's table lacks prints as the table's first mode): stored
    // settings and a job's devmode keep it, the operation page mends it.
    bool keptWhenStored = false;
};

// Every setting of `image` the driver does not offer, in the table's order:
// the devmode's fields, then the free paper, then the registered papers.
std::vector<SettingFault> FindSettingFaults(const DEVMODEIMAGE& image, PaperCheck papers);

// "value is not one the driver offers; valid: valid".
std::string SettingRefusalText(const std::string& value, const std::string& valid);
// "member: value is not one the driver offers; valid: valid".
std::string SettingFaultText(const std::string& member, const std::string& value, const std::string& valid);
// What the driver takes for a copy count: "1 to 32767".
std::string CopiesValidText();
