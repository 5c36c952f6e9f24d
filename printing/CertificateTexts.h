#pragma once
// The certificate texts as data: each page column is a table of lines, each line a sequence of
// fixed texts and column values. A built text block ends every line (the last included) with
// CR LF; a NULL value adds nothing; the empty text is a block without lines.
#include "CertificateRecord.h"

#include <QString>

#include <vector>

namespace kopr::printing {

struct TextSegment {
    enum Type { Fixed, Column } type;
    const char* text;  // UTF-8: the fixed text or the column name
};
using TextLine = std::vector<TextSegment>;
using TextTable = std::vector<TextLine>;

// Builds a table against the current row. A missing column throws OperatorError 3265 and no
// text results.
QString BuildText(const TextTable& table, const RecordSet& record);

// "整车" or "底盘" when 合格证类型 holds exactly that text; otherwise the empty text.
QString CertificateKind(const RecordSet& record);

// The tables of the certificate columns, by page column, kind and layout. "Full" is the layout of
// the all-parameters sheet; the plain chassis tables serve the part-one and part-two pages.
extern const TextTable kPart1VehicleDrReport;   // part one, 整车, on the part-one page
extern const TextTable kPart1VehicleFull;       // part one, 整车, on the all-parameters sheet
extern const TextTable kPart1Chassis;           // part one, 底盘
extern const TextTable kPart1ChassisFull;       // part one, 底盘, all-parameters sheet
extern const TextTable kPart2LeftVehicle;       // items 1 to 28, 整车
extern const TextTable kPart2LeftChassis;       // items 1 to 26, 底盘
extern const TextTable kPart2LeftChassisFull;   // items 1 to 28, 底盘, all-parameters sheet
extern const TextTable kPart2RightVehicle;      // items 29 to 50, 整车
extern const TextTable kPart2RightChassis;      // items 27 to 50, 底盘
extern const TextTable kPart2RightChassisFull;  // items 29 to 50, 底盘, all-parameters sheet

// The tables one operator uses for each column and kind; nullptr builds the empty text.
struct TextSet {
    const TextTable* part1Vehicle;
    const TextTable* part1Chassis;
    const TextTable* part2LeftVehicle;
    const TextTable* part2LeftChassis;
    const TextTable* part2RightVehicle;
    const TextTable* part2RightChassis;
};

// The sets of the three operators: the part-one page, the part-two page, the all-parameters sheet.
extern const TextSet kPartOneTexts;
extern const TextSet kPartTwoTexts;
extern const TextSet kAllPartsTexts;

// The three column texts of one record.
QString BuildPart1Text(const TextSet& set, const RecordSet& record);
QString BuildPart2LeftText(const TextSet& set, const RecordSet& record);
QString BuildPart2RightText(const TextSet& set, const RecordSet& record);

}  // namespace kopr::printing
