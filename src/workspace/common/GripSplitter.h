#pragma once

#include <QSplitter>

// A splitter whose 5-pixel handle shows a raised grip in its middle, 100 pixels long (shorter on
// a short handle, none on a tiny one), so the user sees where to take hold.
class TGripSplitter : public QSplitter
{
    Q_OBJECT

public:
    explicit TGripSplitter(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    QSplitterHandle *createHandle() override;
};
