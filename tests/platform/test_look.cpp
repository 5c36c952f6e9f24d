// The program's 宋体: Latin letters and digits that read right (l, 1 and I clearly different
// glyphs, and the pairs that VINs mix read apart), descenders inside the line, Chinese in the
// Song face, bold page texts bold throughout, and the desktop's alias for 宋体 naming the same
// faces. A picture of the sample texts is left in the build folder (gallery/songti.png).
#include "Look.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRawFont>
#include <QStandardPaths>
#include <QTest>
#include <QTextLayout>

#include <algorithm>
#include <cstdlib>

namespace {

// The glyph of one character drawn black on white at the same origin, in grey levels.
QImage glyphImage(const QFont& font, QChar c)
{
    const QFontMetrics metrics(font);
    const int side = 2 * metrics.height();
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(metrics.height() / 2, metrics.height() / 2 + metrics.ascent(), QString(c));
    painter.end();
    return image;
}

// How far two glyph images differ: the ink found in one and not in the other, as a share of the
// lighter glyph's ink.
double inkDifference(const QImage& a, const QImage& b)
{
    double inkA = 0, inkB = 0, differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* rowA = a.constScanLine(y);
        const uchar* rowB = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            const int darkA = 255 - rowA[x], darkB = 255 - rowB[x];
            inkA += darkA;
            inkB += darkB;
            differing += std::abs(darkA - darkB);
        }
    }
    return differing / std::max(std::min(inkA, inkB), 1.0);
}

// Glyphs that differ by less of their ink than this are too alike to be told apart at a glance:
// the Song face's l, 1 and I stay under 0.3 at every designed size.
constexpr double kClearDifference = 0.4;

// Pairs of letters and digits that certificate numbers and VINs mix, and how much of their ink
// must differ. In a monospaced face 0 and O share their outline, so what tells them apart (the
// zero's slash) is a smaller share of their ink.
struct Pair {
    const char* letters;
    double least;
};
const Pair kPairs[] = {{"08", kClearDifference}, {"B8", kClearDifference}, {"0O", 0.25},
                       {"1l", kClearDifference}, {"lI", kClearDifference}, {"5S", kClearDifference},
                       {"2Z", kClearDifference}};

// The ink of `image` outside the rows from `top` to `bottom` (exclusive; all of it when they
// are equal).
int inkOutsideRows(const QImage& image, int top, int bottom)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        if (y >= top && y < bottom)
            continue;
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            ink += 255 - row[x];
    }
    return ink;
}

// The families of the faces that draw `text` in `font`, each once, sorted, in lower case (the
// font engines give a substituted family's name in lower case).
QStringList facesDrawing(const QFont& font, const QString& text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun& run : layout.glyphRuns())
        faces << run.rawFont().familyName().toLower();
    faces.removeDuplicates();
    faces.sort();
    return faces;
}

// The alias file scripts/install-deps.sh writes.
const char* const kAliasFile = "/etc/fonts/conf.d/64-kopr-songti.conf";

}  // namespace

class TestLook : public QObject {
    Q_OBJECT
private slots:
    void glyphsDiffer_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<bool>("clear");  // l, 1 and I clearly different
        // The designed sizes of the forms' captions and lists, and a page font in twips.
        for (double points : {9.0, 10.5, 12.0, 14.25})
            for (bool bold : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1 pt%2").arg(points).arg(bold ? QStringLiteral(" bold") : QString())))
                    << kopr::SongTi(points, bold) << true;
        QTest::newRow("page 9 pt, one twip a pixel") << kopr::SongTiTwips(9) << true;
        // The Song face's own Latin glyphs, whose l reads as 1: the comparison must tell.
        for (double points : {9.0, 10.5, 12.0, 14.25}) {
            QFont song(QString::fromLatin1(kopr::kSongFace));
            song.setPointSizeF(points);
            QTest::newRow(qPrintable(QStringLiteral("the Song face alone, %1 pt").arg(points))) << song << false;
        }
    }
    void glyphsDiffer()
    {
        QFETCH(QFont, font);
        QFETCH(bool, clear);
        const QString letters = QStringLiteral("l1I");
        double least = 1e9;
        QString which;
        for (int i = 0; i < letters.size(); ++i)
            for (int j = i + 1; j < letters.size(); ++j) {
                const double difference =
                    inkDifference(glyphImage(font, letters[i]), glyphImage(font, letters[j]));
                if (difference < least) {
                    least = difference;
                    which = QString(letters[i]) + QStringLiteral(" and ") + letters[j];
                }
            }
        QVERIFY2((least >= kClearDifference) == clear,
                 qPrintable(QStringLiteral("%1 differ by %2 of their ink").arg(which).arg(least)));
    }

    // The pairs read apart at the sizes of the forms' lists and captions. The serif face as it is
    // installed, drawn as large as 宋体 draws it, has a dotted zero that blurs into its 8 and an
    // 8 that fills the letter's box as its B does: the comparison must tell.
    void pairsReadApart_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("pair");
        QTest::addColumn<double>("least");
        QTest::addColumn<bool>("apart");
        for (double points : {9.0, 10.5})
            for (const Pair& pair : kPairs)
                QTest::newRow(qPrintable(QStringLiteral("%1 pt, %2").arg(points).arg(QLatin1String(pair.letters))))
                    << kopr::SongTi(points) << QString::fromLatin1(pair.letters) << pair.least << true;
        // The pairs the reshaped zero and 8 mend, in bold (captions) too.
        auto mended = [](const Pair& pair) { return QByteArray("08 B8 0O").contains(pair.letters); };
        for (double points : {9.0, 10.5})
            for (const Pair& pair : kPairs)
                if (mended(pair))
                    QTest::newRow(qPrintable(QStringLiteral("%1 pt bold, %2").arg(points).arg(QLatin1String(pair.letters))))
                        << kopr::SongTi(points, true) << QString::fromLatin1(pair.letters) << pair.least << true;
        // Its letters are 0.6 em wide; 宋体 draws them half an em wide.
        QFont serif(QString::fromLatin1(kopr::kSongLatinSource));
        serif.setPointSizeF(9 / 1.2);
        for (const Pair& pair : kPairs)
            if (mended(pair))
                QTest::newRow(qPrintable(QStringLiteral("the serif face as installed, 9 pt, %1").arg(QLatin1String(pair.letters))))
                    << serif << QString::fromLatin1(pair.letters) << pair.least << false;
    }
    void pairsReadApart()
    {
        QFETCH(QFont, font);
        QFETCH(QString, pair);
        QFETCH(double, least);
        QFETCH(bool, apart);
        const double difference = inkDifference(glyphImage(font, pair[0]), glyphImage(font, pair[1]));
        QVERIFY2((difference >= least) == apart,
                 qPrintable(QStringLiteral("%1 and %2 differ by %3 of their ink").arg(pair[0]).arg(pair[1]).arg(difference)));
    }

    // Latin descenders end inside the line: a box exactly as high as the line holds all of a
    // Latin text's ink, on screen (smoothed and plain) and on pages.
    void descendersInsideTheLine_data()
    {
        QTest::addColumn<QFont>("font");
        for (double points : {8.25, 9.0, 9.75, 10.5, 11.25, 12.0, 14.25, 15.75})
            for (bool bold : {false, true})
                for (bool plain : {false, true}) {
                    QFont font = kopr::SongTi(points, bold);
                    if (plain)
                        font.setStyleStrategy(QFont::NoAntialias);
                    QTest::newRow(qPrintable(QStringLiteral("%1 pt%2%3").arg(points)
                                                 .arg(bold ? QStringLiteral(" bold") : QString())
                                                 .arg(plain ? QStringLiteral(" plain") : QString())))
                        << font;
                }
        // Pages in twips, at a tenth of their size (a page drawn to a 144 dpi image).
        for (double points : {9.0, 10.5}) {
            QFont page = kopr::SongTiTwips(points);
            page.setPixelSize(page.pixelSize() / 10);
            QTest::newRow(qPrintable(QStringLiteral("page %1 pt").arg(points))) << page;
        }
    }
    void descendersInsideTheLine()
    {
        QFETCH(QFont, font);
        const QFontMetrics metrics(font);
        const QString text = QStringLiteral("gpyjq Qg,(LZZ1BB8O0SZ5I2018)");
        const int line = metrics.height();
        QImage image(metrics.horizontalAdvance(text) + 2 * line, 3 * line, QImage::Format_Grayscale8);
        image.fill(255);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(line, line + metrics.ascent(), text);
        painter.end();
        QCOMPARE(inkOutsideRows(image, line, 2 * line), 0);
    }

    // A bold page text (a report's title) is bold in its Chinese part as in its Latin part, in a
    // preview drawn at a fifteenth of the twips: the ink of the bold text against the regular.
    // Drawn by QPainter alone, the Song face, which has no bold, stays regular there.
    void boldPageTextBoldThroughout_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("throughPage");  // DrawPageText, or QPainter::drawText
        QTest::addColumn<bool>("bold");
        QTest::newRow("Latin") << QStringLiteral("Plenwick") << true << true;
        QTest::newRow("Chinese") << QStringLiteral("专用汽车合格证") << true << true;
        QTest::newRow("Latin, QPainter") << QStringLiteral("Plenwick") << false << true;
        QTest::newRow("Chinese, QPainter") << QStringLiteral("专用汽车合格证") << false << false;
    }
    void boldPageTextBoldThroughout()
    {
        QFETCH(QString, text);
        QFETCH(bool, throughPage);
        QFETCH(bool, bold);
        auto ink = [&](bool boldFont) {
            QImage image(400, 60, QImage::Format_Grayscale8);
            image.fill(255);
            QPainter painter(&image);
            painter.scale(1.0 / 15, 1.0 / 15);
            painter.setPen(Qt::black);
            painter.setFont(kopr::SongTiTwips(18, boldFont));
            const QRect box(0, 0, 400 * 15, 60 * 15);
            if (throughPage)
                kopr::DrawPageText(painter, box, Qt::AlignCenter, text);
            else
                painter.drawText(box, Qt::AlignCenter, text);
            painter.end();
            return inkOutsideRows(image, 0, 0);
        };
        const double ratio = double(ink(true)) / qMax(1, ink(false));
        QVERIFY2((ratio >= 1.2) == bold, qPrintable(QStringLiteral("bold over regular ink: %1").arg(ratio)));
    }

    // 宋体 keeps the Song face's line: no caption needs more height than the Song face gives it.
    void lineOfTheSongFace_data()
    {
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        for (double points : {8.25, 9.0, 9.75, 10.5, 11.25, 12.0, 14.25, 15.75})
            for (bool bold : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1 pt%2").arg(points).arg(bold ? QStringLiteral(" bold") : QString())))
                    << points << bold;
    }
    void lineOfTheSongFace()
    {
        QFETCH(double, points);
        QFETCH(bool, bold);
        QFont song(QString::fromLatin1(kopr::kSongFace));
        song.setPointSizeF(points);
        song.setBold(bold);
        const QFontMetrics ours(kopr::SongTi(points, bold)), songs(song);
        // (At 13 pixels the line is as high, one pixel more of it above the baseline.)
        QVERIFY2(ours.height() <= songs.height() && ours.ascent() <= songs.ascent() + 1,
                 qPrintable(QStringLiteral("宋体 %1 + %2, the Song face %3 + %4").arg(ours.ascent())
                                .arg(ours.descent()).arg(songs.ascent()).arg(songs.descent())));
        // Latin texts such as certificate numbers take no more width than the Song face gave them.
        for (const QString& text : {QStringLiteral("LPW1A2B3C4D50001X"), QStringLiteral("WDK1234567890123")})
            QVERIFY2(ours.horizontalAdvance(text) <= songs.horizontalAdvance(text),
                     qPrintable(QStringLiteral("%1: %2, the Song face %3").arg(text)
                                    .arg(ours.horizontalAdvance(text)).arg(songs.horizontalAdvance(text))));
        const QFontMetricsF page(kopr::SongTiTwips(points, bold));
        QFont songPage = song;
        songPage.setPixelSize(qRound(points * 20));
        // On a page the line is the Song face's own, to two twips (the Song face rounds its
        // ascent and descent to whole twips each).
        const double songLine = QFontMetricsF(songPage).height();
        QVERIFY2(page.height() <= songLine && page.height() >= songLine - 2,
                 qPrintable(QStringLiteral("%1 twips, the Song face %2").arg(page.height()).arg(songLine)));
    }

    // Latin letters and digits come from the serif face, Chinese from the Song face; the sample
    // is left as a picture for a person to read.
    void facesOfLatinAndChinese()
    {
        const QFont font = kopr::SongTi(9);
        const QString latin = QString::fromLatin1(kopr::kSongLatinFace).toLower();
        const QString song = QString::fromLatin1(kopr::kSongFace).toLower();
        QCOMPARE(facesDrawing(font, QStringLiteral("Excel")), QStringList{latin});
        QCOMPARE(facesDrawing(font, QStringLiteral("车辆制造企业")), QStringList{song});
        QCOMPARE(facesDrawing(font, QStringLiteral("Korlan车型1")), (QStringList{song, latin}));  // sorted
        QCOMPARE(facesDrawing(kopr::SongTiTwips(9), QStringLiteral("Korlan车型1")),
                 (QStringList{song, QString::fromLatin1(kopr::kSongLatinPageFace).toLower()}));
        // 宋体, 新宋体 and SimSun name the same faces (the font database keeps them in lower case).
        QStringList faces;
        for (const QString& face : kopr::SongFaces())
            faces << face.toLower();
        for (const QString& name : {QStringLiteral("宋体"), QStringLiteral("新宋体"), QStringLiteral("SimSun")})
            QCOMPARE(QFont::substitutes(name), faces);

        const QStringList samples = {QStringLiteral("l 1 I  Excel  Korlan  Plenwick  某某车辆制造有限公司"),
                                     QStringLiteral("2010合格证 B8 0O 1lI 5S 2Z gpyjq LZZ1BB8O0SZ5I2018")};
        QImage picture(520, 200, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        int y = 4;
        for (double points : {9.0, 10.5, 12.0, 14.25}) {
            painter.setFont(kopr::SongTi(points));
            for (const QString& sample : samples) {
                y += QFontMetrics(painter.font()).ascent();
                painter.drawText(4, y, sample);
                y += QFontMetrics(painter.font()).descent() + 3;
            }
            y += 3;
        }
        painter.end();
        const QDir gallery(QStringLiteral(KOPR_GALLERY_FOLDER));
        QVERIFY(gallery.mkpath(QStringLiteral(".")));
        QVERIFY(picture.save(gallery.filePath(QStringLiteral("songti.png"))));
    }

    // The desktop's other programs draw 宋体, 新宋体 and SimSun as the program does, a serif
    // face first and the Song face next, once the install script has put the alias in.
    void desktopAliasNamesTheFaces_data()
    {
        QTest::addColumn<QString>("family");
        QTest::newRow("宋体") << QStringLiteral("宋体");
        QTest::newRow("新宋体") << QStringLiteral("新宋体");
        QTest::newRow("SimSun") << QStringLiteral("SimSun");
    }
    void desktopAliasNamesTheFaces()
    {
        QFETCH(QString, family);
        const QString fcMatch = QStandardPaths::findExecutable(QStringLiteral("fc-match"));
        if (fcMatch.isEmpty() || !QFileInfo::exists(QString::fromLatin1(kAliasFile)))
            QSKIP("the desktop's alias for 宋体 is not installed (scripts/install-deps.sh)");
        QProcess process;
        process.start(fcMatch, {QStringLiteral("--sort"), QStringLiteral("--format=%{family[0]}\\n"),
                                family});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        QStringList families;
        for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (!line.isEmpty() && !families.contains(line))
                families << line;
        // The program's own Latin face lives in memory only; the desktop takes the installed
        // serif face whose digits are as wide as the program's, then the program's Song face.
        QCOMPARE(families.mid(0, 2), (QStringList{QStringLiteral("Liberation Serif"),
                                                  QString::fromLatin1(kopr::kSongFace)}));
    }
};

QTEST_MAIN(TestLook)
#include "test_look.moc"
