#pragma once
// The lists bench_lists measures, and its two child steps.
#include <QStringList>

namespace kopr::bench {

inline constexpr int kRuns = 5;

// The form names of the lists, in the order they are measured.
QStringList ListNames();
// Builds (or finds) the data of one list at one size; prints its average row size.
int PrepareList(int argc, char** argv, const QString& list, qint64 rows);
// Measures one list at one size; the last line printed is
// "RESULT open first middle last search peakMB".
int MeasureList(int argc, char** argv, const QString& list, qint64 rows);

}  // namespace kopr::bench
