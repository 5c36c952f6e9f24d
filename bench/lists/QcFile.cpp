/*
 * Grows the sample Access file's H_CL table to the asked row count and keeps the result in the
 * cache folder. The sample's rows are read from its one data page, and its table definition and
 * usage map are patched in memory. The patched sample is written first. New data pages follow,
 * each cycling through the sample rows with a fresh ID and VIN. The usage map's bitmap pages come
 * last, marking only the new pages. Output goes to a ".part" file, renamed once complete.
 */
#include "QcFile.h"

#include "BenchData.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <cstdio>
#include <cstring>
#include <vector>

namespace kopr::bench {
namespace {

constexpr int kPage = 4096;
constexpr int kTdefPage = 24;     // H_CL's table definition
constexpr int kDataPage = 27;     // its one data page, four rows
constexpr int kRowsPerPage = 6;
// Each bitmap page keeps a 4-byte header and then one bit per page: 4092 × 8 = 32736 pages per map
// page.
constexpr int kBitsPerMapPage = (kPage - 4) * 8;

// These helpers read and write little-endian values through memcpy, so p needs no alignment.
quint32 get32(const char* p)
{
    quint32 v;
    std::memcpy(&v, p, 4);
    return qFromLittleEndian(v);
}
quint16 get16(const char* p)
{
    quint16 v;
    std::memcpy(&v, p, 2);
    return qFromLittleEndian(v);
}
void put32(char* p, quint32 v)
{
    v = qToLittleEndian(v);
    std::memcpy(p, &v, 4);
}
void put16(char* p, quint16 v)
{
    v = qToLittleEndian(v);
    std::memcpy(p, &v, 2);
}

}  // namespace

QString CachedQualityFile(const QString& fixturesFolder, qint64 rows)
{
    const QString path = QStringLiteral("%1/qc-H_CL-%2-v1.mdb").arg(CacheFolder()).arg(rows);
    // An existing file is returned as is, without checking its size.
    if (QFile::exists(path))
        return path;
    QFile sample(fixturesFolder + QStringLiteral("/qc-sample.mdb"));
    if (!sample.open(QIODevice::ReadOnly))
        return QString();
    QByteArray file = sample.readAll();
    const int basePages = int(file.size() / kPage);
    char* tdef = file.data() + kTdefPage * kPage;

    // The four sample rows (row 0 at the page's end).
    const char* data = file.constData() + kDataPage * kPage;
    std::vector<QByteArray> samples;
    int end = kPage;
    // Rows fill the page downward from its end, so each sample runs from its masked offset up to
    // the previous row's start.
    for (int r = 0; r < get16(data + 12); ++r) {
        const int start = get16(data + 14 + 2 * r) & 0x1fff;
        samples.push_back(QByteArray(data + start, end - start));
        end = start;
    }

    // The usage map of H_CL: a reference map, a list of bitmap pages of kBitsPerMapPage pages.
    const quint32 mapRow = get32(tdef + 55);
    // mapRow gives the map's page in its upper bits and its row index in the low byte; the row
    // ends where the row before it starts.
    char* mapPage = file.data() + (mapRow >> 8) * kPage;
    const int mapStart = get16(mapPage + 14 + 2 * int(mapRow & 0xff)) & 0x1fff;
    char* map = mapPage + mapStart;
    const int mapEnd = (mapRow & 0xff) == 0 ? kPage : get16(mapPage + 14 + 2 * int((mapRow & 0xff) - 1)) & 0x1fff;
    // After a type byte, the map row holds 4-byte page numbers; any type but 1, or no room for a
    // slot, gives up.
    const int mapSlots = (mapEnd - mapStart - 1) / 4;
    if (map[0] != 1 || mapSlots < 1)
        return QString();

    // Example: 1 000 000 rows need 166 667 pages; with 100 base pages, lastPage is 166 766, and
    // 166 766 / 32736 + 1 gives 6 map pages.
    const qint64 dataPages = (rows + kRowsPerPage - 1) / kRowsPerPage;
    const qint64 lastPage = basePages + dataPages - 1;
    const int mapPages = int(lastPage / kBitsPerMapPage) + 1;
    if (mapPages > mapSlots) {
        std::fprintf(stderr, "the sample's usage map cannot hold %lld pages\n", static_cast<long long>(lastPage));
        return QString();
    }
    // The sample's own data page leaves the map: every row comes from the new pages.
    std::vector<QByteArray> bitmaps(mapPages);
    for (int m = 0; m < mapPages; ++m) {
        const quint32 existing = get32(map + 1 + 4 * m);
        bitmaps[m] = existing ? QByteArray(file.constData() + existing * kPage, kPage) : QByteArray(kPage, '\0');
        // Each bitmap gets a new header and all bits cleared, so only pages set below are marked.
        bitmaps[m][0] = 0x05;
        bitmaps[m][1] = 0x01;
        std::memset(bitmaps[m].data() + 4, 0, kPage - 4);
    }
    // New map pages go after the data pages.
    for (int m = 0; m < mapPages; ++m)
        if (!get32(map + 1 + 4 * m))
            put32(map + 1 + 4 * m, quint32(lastPage + 1 + m));
    put32(tdef + 16, quint32(rows));
    put32(tdef + 20, quint32(rows));

    const QString partial = path + QStringLiteral(".part");
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    std::vector<quint32> mapNumbers(mapPages);
    for (int m = 0; m < mapPages; ++m)
        mapNumbers[m] = get32(map + 1 + 4 * m);
    // Pages written later (the map pages that already exist) are patched in the copy below.
    out.write(file);
    qint64 id = 1;
    QByteArray page(kPage, '\0');
    for (qint64 p = 0; p < dataPages; ++p) {
        std::memset(page.data(), 0, kPage);
        page[0] = 0x01;
        page[1] = 0x01;
        put32(page.data() + 4, kTdefPage);
        int top = kPage;
        int count = 0;
        for (; count < kRowsPerPage && id <= rows; ++count, ++id) {
            // Copies cycle through the samples: with four, ID 5 repeats sample 0.
            QByteArray row = samples[size_t((id - 1) % samples.size())];
            put32(row.data() + 2, quint32(id));
            int vin = row.indexOf("LKR");
            if (vin < 0)
                vin = row.indexOf("lkr");
            // A row holding neither "LKR" nor "lkr" keeps the sample's VIN.
            if (vin >= 0)
                std::memcpy(row.data() + vin, QString::asprintf("LKR%014lld", id).toLatin1().constData(), 17);
            top -= int(row.size());
            std::memcpy(page.data() + top, row.constData(), size_t(row.size()));
            put16(page.data() + 14 + 2 * count, quint16(top));
        }
        put16(page.data() + 12, quint16(count));
        // Offset 2 takes the bytes left between the offset table and the lowest row.
        put16(page.data() + 2, quint16(top - 14 - 2 * count));
        const qint64 number = basePages + p;
        // Since 32736 is a multiple of 8, number % 8 picks the bit; page 40000 sets bit 0 of byte
        // 912 in map page 1.
        bitmaps[size_t(number / kBitsPerMapPage)][4 + int((number % kBitsPerMapPage) / 8)] |=
            char(1 << (number % 8));
        if (out.write(page) != kPage)
            return QString();
        if (p % 50000 == 0)
            std::fprintf(stderr, "  H_CL: %lld of %lld rows\n", static_cast<long long>(id - 1),
                         static_cast<long long>(rows));
    }
    for (int m = 0; m < mapPages; ++m) {
        // Map pages numbered inside the written file are overwritten in place before writing
        // resumes at the end; the others are appended.
        if (mapNumbers[m] <= quint32(lastPage)) {
            out.seek(qint64(mapNumbers[m]) * kPage);
            out.write(bitmaps[size_t(m)]);
            out.seek(out.size());
        } else {
            out.write(bitmaps[size_t(m)]);
        }
    }
    // The table definition and the map row changed in the copy of the sample written first.
    out.seek(qint64(kTdefPage) * kPage);
    out.write(file.constData() + kTdefPage * kPage, kPage);
    out.seek((mapRow >> 8) * qint64(kPage));
    out.write(file.constData() + (mapRow >> 8) * kPage, kPage);
    out.close();
    // Only a fully written file is renamed to the cached path.
    return QFile::rename(partial, path) ? path : QString();
}

}  // namespace kopr::bench
