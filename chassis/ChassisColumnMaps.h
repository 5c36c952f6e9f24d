#pragma once
// The column maps of the certificate form's steps, one constant table per step: which control
// (or fixed value) each column of the step's table receives, and whether the text is trimmed.
// One loop per step reads them (ChassisSteps.h).
#include <array>

namespace kopr::chassis {

enum class ValueSource {
    Control,  // the text of the named control
    Today,    // today's date, yyyy-MM-dd
    Literal,  // the fixed text in value
};

struct ColumnMapRow {
    const char* column;  // column name, UTF-8
    ValueSource source;
    const char* value;   // control name or fixed text, UTF-8
    bool trimmed;        // leading and trailing blanks removed
};

struct LabelMapRow {
    const char* label;   // value label of 整车打印VOXA
    const char* column;  // column of 一致性证书特商
};

// Issue from 底盘修改打印 into 一致性证书特商 (127 columns).
extern const std::array<ColumnMapRow, 127> kIssueMapC;
// Modify of a 一致性证书特商 row from 底盘修改打印 (133 columns).
extern const std::array<ColumnMapRow, 133> kModifyMapM;
// Void copy from 底盘修改打印 into 作废一致性证书特商 (123 columns).
extern const std::array<ColumnMapRow, 123> kVoidMapV;
// "打印二": label ← column of the printed row (122 labels).
extern const std::array<LabelMapRow, 122> kPrintTwoLabels;

}  // namespace kopr::chassis
