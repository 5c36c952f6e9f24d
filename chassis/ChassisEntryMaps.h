#pragma once
// The column maps of the chassis entry form 底盘输入 as data: what each of its steps stores or
// fills, control by control. Control names are the objectNames the form's design gives
// ("txtFields(5)", "Text1(16)", "Combo13", "DTPicker1"). Each step runs one loop over its map.
#include <QString>

#include <cstddef>
#include <vector>

namespace kopr::chassis {

// Where a stored value comes from.
enum class EntryValue {
    Trimmed,            // the control's text, blanks (U+0020) around it removed
    AsTyped,            // the control's text unchanged
    CertificateNumber,  // the six code boxes joined, untrimmed (the issue's number)
    EmptyText,          // ""
    Today,              // today's date, yyyy-MM-dd
    ChassisKind,        // "底盘"
};

struct EntryColumn {
    const char* control;  // objectName of the control; "" when the value is not a control's
    const char* column;
    EntryValue value;
};

// The issue of a chassis certificate into 一致性证书特商: 140 columns in the order the step sets
// them.
const std::vector<EntryColumn>& IssueColumns();

// A chassis record of Korlan特商底盘: the addition stores 137 columns (texts trimmed, 技术员 "",
// the first two pickers' dates), the update rewrites 134 of them as typed; neither writes ID or
// 车轴组技术上允许的最大质量.
const std::vector<EntryColumn>& RecordAddColumns();
const std::vector<EntryColumn>& RecordUpdateColumns();

// "导数据": column of 合格证数据表A -> control, in the order the controls are written.
struct ImportColumn {
    const char* column;
    const char* control;
};
const std::vector<ImportColumn>& ImportColumns();

// The six boxes whose texts, joined, make the issue's certificate number.
const std::vector<const char*>& CertificateNumberBoxes();

// The lists the load fills, in loading order. A list filtered by vehicle model takes the model as
// its one bound value and stays empty while no model is given.
struct LoadedList {
    const char* list;    // objectName of the combo
    const char* table;
    const char* column;  // the value column appended, one item per row
    bool byModel;        // rows of the vehicle model only
};
const std::vector<LoadedList>& LoadedLists();

// The side buttons that open code-table forms: button objectName -> registered form name.
struct SideButton {
    const char* button;
    const char* form;
    bool modal;
};
const std::vector<SideButton>& SideButtons();

}  // namespace kopr::chassis
