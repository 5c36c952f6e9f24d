#pragma once
// The benches' end mark of a timed step: installed as the application's event filter, notes when
// a child of the widget named `name` paints (the record list's List1, the period report's
// MSFlexGrid1), so a time runs up to the rows being on screen.
#include <QEvent>
#include <QObject>
#include <QString>

namespace kopr::bench {

class PaintWatch : public QObject {
public:
    explicit PaintWatch(const QString& name) : name_(name) {}

    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->parent() && watched->parent()->objectName() == name_)
            painted = true;
        return false;
    }

private:
    QString name_;
};

}  // namespace kopr::bench
