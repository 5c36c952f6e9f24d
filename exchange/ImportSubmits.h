#pragma once
// The submits of the import review screen: staged rows copied into the record tables, and the
// fills that set the columns left without a value to "-". Every copy and every fill runs in one
// transaction on a connection of its own: it is applied whole or not at all. A failure shows its
// description and no success text.
#include <functional>

namespace kopr::exchange {

// "向整车维护表提交数据": gate {8, 0, 6, 4, 28}; on OK copies every row of 公告参数A into
// Tavel公告参数 and says so; then, also after Cancel (not after a failed copy), the vehicle fill.
void SubmitVehicleRows();
// The same gate, question and copy, ending with the success text: no fill follows, and Cancel
// ends the step (the earlier edition's submit).
void SubmitVehicleRowsWithoutFill();
// "整车去空字段": the vehicle fill alone, no gate; "整车维护ok!" when done. False on failure.
bool FillVehicleColumns();
// "向底盘维护表提交数据": gate {8, 0, 6, 4, 28}; on OK copies every row of Korlan特商底盘A into
// Korlan特商底盘 and says so. No fill.
void SubmitChassisRows();
// "底盘去空字段": no gate; runs on SharedConnection, newly opened and closed at the end.
bool FillChassisColumns();

// The step behind the review screen's vehicle submit button. A program variant may install its
// own; an empty function restores SubmitVehicleRows.
void SetVehicleSubmitStep(std::function<void()> step);
void RunVehicleSubmitStep();

}  // namespace kopr::exchange
