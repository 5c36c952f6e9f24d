#pragma once
// The design of the chassis entry form 底盘输入 as a table of {control, kind, caption, place}
// rows for the form builder. Client area 14715 × 13515 twips.
#include "FormBuilder.h"

#include <vector>

namespace kopr::chassis {

using forms::ControlKind;
using forms::ControlRow;

constexpr int kEntryClientWidth = 14715;   // twips
constexpr int kEntryClientHeight = 13515;  // twips

// The rows in tab order. The places of the captioned boxes are worked out once, from the width
// their captions take at 宋体 9 pt, so that each caption stands whole beside its box.
const std::vector<ControlRow>& ChassisEntryDesign();

}  // namespace kopr::chassis
