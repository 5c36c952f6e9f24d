#pragma once
// A big quality-certificate file for frmMerchEEE: the project's sample Access file
// (tests/fixtures/qc-sample.mdb, table H_CL) grown to the given number of rows by adding data
// pages that repeat its rows, each copy with its own ID and VIN (CLSBDH "LKR" + 14 digits of the
// ID, so UniqueText("CLSBDH", id) finds it). Kept in the cache folder like the databases.
#include <QString>

namespace kopr::bench {

// The path of the file with rows rows, built when missing; empty on failure.
QString CachedQualityFile(const QString& fixturesFolder, qint64 rows);

}  // namespace kopr::bench
