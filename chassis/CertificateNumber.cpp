/*
 * Supplies the parts of a certificate number: a reseedable Mersenne-twister source of uniform
 * doubles in [0, 1), a picker that draws distinct characters from a text using such a source, a
 * seed taken from the time of day, and the joining of prefix, random part, code, timestamp and
 * suffix. The form seeds the source, picks from the old number, then builds the new one from the
 * pick.
 */
#include "CertificateNumber.h"

#include <random>

namespace kopr::chassis {

namespace {

class TwisterSource : public RandomSource {
public:
    void seed(quint32 value) override { engine_.seed(value); }
    double next() override { return distribution_(engine_); }

private:
    std::mt19937 engine_;
    std::uniform_real_distribution<double> distribution_{0.0, 1.0};
};

}  // namespace

std::unique_ptr<RandomSource> MakeDefaultRandomSource()
{
    return std::make_unique<TwisterSource>();
}

QString RandomPick(int count, const QString& text, const std::function<double()>& uniform)
{
    QString rest = text;
    QString picked;
    for (int i = 0; i < count && !rest.isEmpty(); ++i) {
        // A generator at its edges still gives a position inside the text.
        const double u = uniform();
        // The position is int(u times the length of what is left). For example, rest "ABA" with u
        // = 0.9 gives int(2.7) = 2, so 'A' is picked; both copies of 'A' then go, and the next
        // draw sees only "B".
        const int position = qBound(0, int(u * rest.size()), int(rest.size()) - 1);
        const QChar unit = rest.at(position);
        picked.append(unit);
        rest.remove(unit, Qt::CaseSensitive);
    }
    return picked;
}

quint32 SecondsSinceMidnight(const QDateTime& time)
{
    // Whole seconds only, so every press within the same second gets the same seed. For example,
    // 10:00:05.7 gives 36005.
    return quint32(time.time().msecsSinceStartOfDay() / 1000);
}

QString MakeCertificateNumber(const QString& randomPart, const QString& code, const QDateTime& time)
{
    return QStringLiteral("KR") + randomPart + code + time.toString(QStringLiteral("yyMMddHHmmss")) +
           QStringLiteral("01");
}

}  // namespace kopr::chassis
