#pragma once
// Damaged copies of an Access file, for the reader's fuzz test (test_access_file) and the longer
// run in bench/mdbfuzz. Case `index` of `seed` is always the same copy, so a case seen to
// misbehave can be made again from its two numbers.
#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace mdbfuzz {

constexpr int kPageSize = 4096;  // Jet 4 page size, in bytes

struct Mutation {
    QByteArray data;
    QString description;  // what was changed, for reports
};

// Pages whose type byte says "table definition": the bytes libmdb trusts most.
inline QList<int> TableDefinitionPages(const QByteArray& file)
{
    QList<int> pages;
    for (qsizetype at = 0; at + kPageSize <= file.size(); at += kPageSize)
        if (file.at(at) == 0x02)
            pages << int(at / kPageSize);
    return pages;
}

inline Mutation Mutate(const QByteArray& original, quint64 seed, int index)
{
    const quint32 seeds[] = {quint32(seed), quint32(seed >> 32), quint32(index)};
    QRandomGenerator rng(seeds, 3);
    Mutation m{original, QString()};
    if (original.isEmpty())
        return m;
    const QList<int> definitions = TableDefinitionPages(original);
    QStringList changes;
    auto anyValue = [&]() -> char {
        switch (rng.bounded(4)) {
        case 0:
            return char(0x00);
        case 1:
            return char(0xff);
        default:
            return char(rng.bounded(256));
        }
    };
    auto setByte = [&](qsizetype at) {
        if (at >= m.data.size())
            return;
        m.data[at] = anyValue();
        changes << QStringLiteral("byte %1 = 0x%2")
                       .arg(at)
                       .arg(uchar(m.data.at(at)), 2, 16, QLatin1Char('0'));
    };
    auto inDefinition = [&]() -> qsizetype {
        if (definitions.isEmpty())
            return rng.bounded(int(m.data.size()));
        const int page = definitions.at(int(rng.bounded(int(definitions.size()))));
        // Most of a definition's meaning sits in its first few hundred bytes, the counts and
        // page pointers in its first 64.
        const int spans[] = {64, 512, kPageSize};
        const int span = spans[rng.bounded(3)];
        return qsizetype(page) * kPageSize + rng.bounded(span);
    };

    switch (rng.bounded(5)) {
    case 0:  // a few bytes anywhere
        for (int n = 1 + int(rng.bounded(4)); n > 0; --n)
            setByte(rng.bounded(int(m.data.size())));
        break;
    case 1:  // a few bytes of a table definition
        for (int n = 1 + int(rng.bounded(3)); n > 0; --n)
            setByte(inDefinition());
        break;
    case 2: {  // a run of bytes
        const int length = 2 + int(rng.bounded(255));
        const qsizetype at = rng.bounded(2) ? inDefinition() : rng.bounded(int(m.data.size()));
        const char fill = anyValue();
        const bool random = rng.bounded(2) == 0;
        for (qsizetype i = at; i < at + length && i < m.data.size(); ++i)
            m.data[i] = random ? char(rng.bounded(256)) : fill;
        changes << QStringLiteral("%1 bytes from %2 = %3")
                       .arg(length)
                       .arg(at)
                       .arg(random ? QStringLiteral("random")
                                   : QStringLiteral("0x%1").arg(uchar(fill), 2, 16, QLatin1Char('0')));
        break;
    }
    case 3: {  // cut short anywhere
        const qsizetype size = rng.bounded(int(m.data.size()));
        m.data.truncate(size);
        changes << QStringLiteral("cut to %1 bytes").arg(size);
        break;
    }
    default: {  // cut near a page boundary, with a damaged definition byte before it
        setByte(inDefinition());
        const int pages = int(m.data.size() / kPageSize);
        const qsizetype size = qsizetype(1 + rng.bounded(pages)) * kPageSize - rng.bounded(8);
        m.data.truncate(size);
        changes << QStringLiteral("cut to %1 bytes").arg(size);
        break;
    }
    }
    m.description = changes.join(QStringLiteral("; "));
    return m;
}

}  // namespace mdbfuzz
