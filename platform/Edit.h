#pragma once

// An edit box that also reports double-clicks, for the read-outs that reset on a double-click.

#include <QLineEdit>

namespace quorlane {

class TEdit : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

signals:
    void DblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override
    {
        QLineEdit::mouseDoubleClickEvent(AEvent);
        emit DblClick();
    }
};

} // namespace quorlane
