#pragma once
// The chassis-certificate number of the certificate form's issue: "KR", a random part drawn
// from the old number, the operator's code (Text2, as typed), the time of issue as
// yyMMddHHmmss, and "01".
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace kopr::chassis {

// A uniform generator that can be reseeded; the form reseeds it at each press.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void seed(quint32 value) = 0;
    // A number u with 0 <= u < 1.
    virtual double next() = 0;
};
// The program's generator (a Mersenne twister).
std::unique_ptr<RandomSource> MakeDefaultRandomSource();

// Up to count different UTF-16 units of text, in random order: each draw takes a unit at a
// uniform position of what is left and removes every copy of it, so a unit that occurs more
// often tends to come earlier. A text with fewer different units yields each of them once.
QString RandomPick(int count, const QString& text, const std::function<double()>& uniform);

// The seed of a press: the seconds since midnight of the given time.
quint32 SecondsSinceMidnight(const QDateTime& time);

// "KR" + randomPart + code + time as yyMMddHHmmss + "01".
QString MakeCertificateNumber(const QString& randomPart, const QString& code, const QDateTime& time);

}  // namespace kopr::chassis
