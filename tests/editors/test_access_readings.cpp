// Access files as Access 97 to 2019 wrote them (tests/fixtures/access): every table of each is
// read through the program's reader and every cell compared with the file's expected reading.
#include "AccessFile.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>

namespace {

// A decimal text as sign, significant digits and the power of ten of the last one, so that
// "1000000.0000", "1000000" and "1E+6" are the same; empty for a text that is no decimal.
QString CanonicalDecimal(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d+))?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return QString();
    QString digits = m.captured(2) + m.captured(3);
    qlonglong exponent = m.captured(4).toLongLong() - m.captured(3).size();
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    while (digits.endsWith(QLatin1Char('0'))) {
        digits.chop(1);
        ++exponent;
    }
    if (digits.isEmpty())
        return QStringLiteral("0");
    return (m.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString()) + digits
        + QLatin1Char('e') + QString::number(exponent);
}

// Whether the value read is the expected one (see tests/fixtures/access/README.md); why not in *why.
bool Same(const QJsonValue& want, const QVariant& got, QString* why)
{
    *why = QStringLiteral("expected %1, got %2 (%3)")
               .arg(QString::fromUtf8(QJsonDocument(QJsonArray{want}).toJson(QJsonDocument::Compact)),
                    got.toString(), QString::fromLatin1(got.typeName() ? got.typeName() : "null"));
    if (want.isObject() && want.toObject().contains(QLatin1String("unchecked")))
        return true;
    if (want.isNull() || got.isNull())
        return want.isNull() && got.isNull();
    if (want.isObject())
        return got.typeId() == QMetaType::QString
            && got.toString().toUpper() == want.toObject().value(QLatin1String("hex")).toString();
    if (want.isBool())
        return got.typeId() == QMetaType::Bool && got.toBool() == want.toBool();
    if (want.isDouble()) {
        bool number = false;
        const double g = got.toDouble(&number);
        const double w = want.toDouble();
        return number && got.typeId() != QMetaType::Bool
            && std::fabs(g - w) <= std::max(1e-12, 1e-9 * std::max(std::fabs(g), std::fabs(w)));
    }
    const QString w = want.toString();
    if (got.typeId() == QMetaType::QString && got.toString() == w)
        return true;
    // Currency and decimal: the same decimal, however written.
    const QString g = got.typeId() == QMetaType::Double
        ? QString::number(got.toDouble(), 'g', QLocale::FloatingPointShortest)
        : got.toString();
    return got.typeId() != QMetaType::Bool && !CanonicalDecimal(w).isEmpty()
        && CanonicalDecimal(g) == CanonicalDecimal(w);
}

}  // namespace

class TestAccessReadings : public QObject {
    Q_OBJECT
private slots:
    void everyCellAsTheFileHoldsIt_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        // Each file's tables, as its expected reading lists them. What each file shows is in
        // tests/fixtures/access/README.md; the rows of note:
        //   jet3-general          Jet 3 descriptors, null masks and the code page
        //   *-deleted-column(s)   null-mask numbers with gaps, a first column numbered 8
        //   ace-calculated-*      calculated values of every result kind; a definition whose
        //                         row count lags the four rows its pages hold
        //   ace-extended-date     rows 7 and 8 moved to another page by an update
        //   ace-emoji             UTF-16 surrogate pairs
        //   ace-bigint, ace-unknown-kinds, ace-complex-columns   kinds libmdb does not know
        const QStringList files = {
            QStringLiteral("jet3-general.mdb"),          QStringLiteral("jet4-deleted-columns.mdb"),
            QStringLiteral("ace-deleted-columns.accdb"),  QStringLiteral("ace16-deleted-column.accdb"),
            QStringLiteral("ace-general.accdb"),          QStringLiteral("ace-calculated-columns.accdb"),
            QStringLiteral("ace-extended-date.accdb"),    QStringLiteral("ace-emoji.accdb"),
            QStringLiteral("ace-bigint.accdb"),           QStringLiteral("ace-unknown-kinds.accdb"),
            QStringLiteral("ace-complex-columns.accdb"),
        };
        const QStringList tables = {
            QStringLiteral("jet3-general.mdb Table1"), QStringLiteral("jet3-general.mdb Table2"),
            QStringLiteral("jet3-general.mdb Table3"), QStringLiteral("jet3-general.mdb Table4"),
            QStringLiteral("jet4-deleted-columns.mdb Table1"),
            QStringLiteral("ace-deleted-columns.accdb Table1"),
            QStringLiteral("ace16-deleted-column.accdb Table1"),
            QStringLiteral("ace16-deleted-column.accdb ~TMPCLP517911"),
            QStringLiteral("ace16-deleted-column.accdb ~TMPCLP236321"),
            QStringLiteral("ace-general.accdb Table1"), QStringLiteral("ace-general.accdb Table2"),
            QStringLiteral("ace-general.accdb Table3"), QStringLiteral("ace-general.accdb Table4"),
            QStringLiteral("ace-calculated-columns.accdb Table1"),
            QStringLiteral("ace-extended-date.accdb Table1"), QStringLiteral("ace-emoji.accdb data"),
            QStringLiteral("ace-bigint.accdb Table"), QStringLiteral("ace-unknown-kinds.accdb Test"),
            QStringLiteral("ace-complex-columns.accdb Table1"),
        };
        for (const QString& t : tables) {
            const QString file = t.section(QLatin1Char(' '), 0, 0);
            QVERIFY(files.contains(file));
            QTest::newRow(qPrintable(t)) << file << t.section(QLatin1Char(' '), 1);
        }
    }
    void everyCellAsTheFileHoldsIt()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        kopr::test::TestEnvironment env;
        const QString path = env.copyFixture(QStringLiteral("access/") + file);
        QFile json(env.copyFixture(QStringLiteral("access/expected/%1.json").arg(file)));
        QVERIFY(json.open(QIODevice::ReadOnly));
        const QJsonObject reading = QJsonDocument::fromJson(json.readAll()).object();
        QJsonObject expected;
        for (const QJsonValue& t : reading.value(QLatin1String("tables")).toArray())
            if (t.toObject().value(QLatin1String("name")).toString() == table)
                expected = t.toObject();
        QVERIFY2(!expected.isEmpty(), "the expected reading lists the table");

        kopr::access::Table t;
        QString error;
        QVERIFY2(kopr::access::ReadTable(path, table, &t, &error), qPrintable(error));
        const QJsonArray columns = expected.value(QLatin1String("columns")).toArray();
        const QJsonArray rows = expected.value(QLatin1String("rows")).toArray();
        QCOMPARE(t.columns.size(), columns.size());
        QCOMPARE(t.rows.size(), rows.size());
        QStringList wrong;
        for (int r = 0; r < rows.size(); ++r) {
            const QJsonArray row = rows.at(r).toArray();
            for (int c = 0; c < columns.size(); ++c) {
                const QString name = columns.at(c).toObject().value(QLatin1String("name")).toString();
                const int at = t.columns.indexOf(name);
                QString why;
                if (at < 0)
                    wrong << QStringLiteral("no column %1").arg(name);
                else if (!Same(row.at(c), t.rows.at(r).at(at), &why))
                    wrong << QStringLiteral("row %1 %2: %3").arg(r + 1).arg(name, why);
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // Access 2007 keeps the values of ace-unknown-kinds's text column of several values in a
    // hidden table whose Value column is of kind 0x48, which the format does not name (as
    // MSysComplexType_Text's, which holds no rows): read as their stored bytes, ÿþ and compressed
    // text, in hex; the other columns as their kinds.
    void unnamedKindOfAccess2007Reads_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QList<QVariantList>>("rows");
        const QStringList values = {QStringLiteral("Value"), QStringLiteral("Table1_UnknownComplex"),
                                    QStringLiteral("_UnknownComplex")};
        QTest::newRow("the column's values")
            << QStringLiteral("f_3A10F39A50E2459E86B84E69EA5F753E_UnknownComplex") << values
            << QList<QVariantList>{{QStringLiteral("FFFE62617A"), qlonglong(1), qlonglong(1)},
                                   {QStringLiteral("FFFE666F6F"), qlonglong(2), qlonglong(2)},
                                   {QStringLiteral("FFFE62617A"), qlonglong(3), qlonglong(2)}};
        QTest::newRow("the kind's own table") << QStringLiteral("MSysComplexType_Text")
                                              << QStringList{QStringLiteral("Value")} << QList<QVariantList>();
    }
    void unnamedKindOfAccess2007Reads()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QFETCH(QList<QVariantList>, rows);
        kopr::test::TestEnvironment env;
        const QString path = env.copyFixture(QStringLiteral("access/ace-unknown-kinds.accdb"));
        kopr::access::Table t;
        QString error;
        QVERIFY2(kopr::access::ReadTable(path, table, &t, &error), qPrintable(error));
        QCOMPARE(t.columns, columns);
        QCOMPARE(t.rows, rows);
    }
};

QTEST_MAIN(TestAccessReadings)
#include "test_access_readings.moc"
