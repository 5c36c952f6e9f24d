#pragma once
// The field map shared by the parameter editor, the two certificate editors and the lists that
// bind them: which column each of the 160 boxes txtFields(0..159) shows, the caption beside it
// and its designed place; with the combos, the column tables the save steps write and the
// pairing between the cargo-box presets (table 大箱) and the boxes.
#include <QString>
#include <QStringList>

#include <array>

namespace kopr::editors {

constexpr int kEditorBoxCount = 160;

struct EditorField {
    int index;            // box index in txtFields
    const char* column;   // column of the record the box shows
    const char* caption;  // caption beside the box (shared captions repeat)
    int left, top, width; // twips within the client area (every box 285 high, box 0 255)
    bool belowView;       // placed under the client area: exists, holds its value, never seen
};

// Indexed by box: EditorFieldMap()[i].index == i.
const std::array<EditorField, kEditorBoxCount>& EditorFieldMap();
// The column of box i ("" outside 0..159).
QString FieldColumn(int index);

// The three combos: Combo1 排量, Combo2 发动机制造商, Combo3 发动机型号.
struct ComboField {
    int number;  // 1..3
    const char* column;
    const char* caption;
    int left, top, width;  // twips; every combo 300 high
};
const std::array<ComboField, 3>& EditorCombos();

// Where a saved column takes its value from.
struct ValueSource {
    enum Kind { Box, Combo, IssueDate, Fixed };
    Kind kind;
    int number;          // box index or combo number
    const char* fixed;   // the fixed text for Kind::Fixed
};

struct ColumnSource {
    const char* column;
    ValueSource source;
};

// The 144 columns every add step writes (issue into Tavel公告参数B, add into Tavel公告参数, and
// the certificate editors' add and void), in writing order. The issue date is IssueDate: the
// parameter editor takes it from its date picker, the certificate editors from box 30.
const std::array<ColumnSource, 144>& IssueColumns();

// The 141 columns the parameter editor's update and the certificate editors' modify write: the
// issue columns but Brevik编号, SD and 合格证类型 (box 1 goes into 条形码 only), 签发日期 from box 30.
const std::array<ColumnSource, 141>& ParameterUpdateColumns();

// The 13 value columns of a cargo-box preset and the box each pairs with, in copy order.
struct CargoBoxPair {
    const char* column;  // column of 大箱
    int box;
};
const std::array<CargoBoxPair, 13>& CargoBoxPairs();
// The box holding the model series code (车型系列名称代号): the key of the side tables.
constexpr int kSeriesCodeBox = 5;

// The designed columns of the grid dgProList: caption and the 大箱 column each shows.
struct GridColumn {
    const char* caption;
    const char* column;
};
const std::array<GridColumn, 15>& CargoBoxGridColumns();

// The columns of 大箱 in their physical order (ID first).
QStringList CargoBoxTableColumns();

}  // namespace kopr::editors
