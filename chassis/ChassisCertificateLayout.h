#pragma once
// The design of 底盘修改打印 as data: every control with its kind, caption and place (twips).
#include "FormBuilder.h"

#include <QSize>

#include <array>

namespace kopr::chassis {

using forms::ControlKind;
using forms::ControlRow;

constexpr std::size_t kCertificateFormRowCount = 158;
extern const std::array<ControlRow, kCertificateFormRowCount> kCertificateFormRows;
// The client area of the form, twips.
constexpr int kCertificateFormWidthTwips = 15390;
constexpr int kCertificateFormHeightTwips = 9345;

}  // namespace kopr::chassis
