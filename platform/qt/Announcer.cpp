#include "platform/qt/Announcer.h"

#include <QEvent>

#include <utility>

namespace quorlane {

TAnnouncer::TAnnouncer(QWidget* AParent)
    : QWidget(AParent)
{
    setObjectName(QStringLiteral("Announcer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
}

void TAnnouncer::Announce(const QString& AMessage)
{
    if (window()->isActiveWindow()) {
        FPending.clear();
        Show(AMessage);
        return;
    }
    FPending = AMessage;
    window()->installEventFilter(this);
}

void TAnnouncer::AnnounceNow(const QString& AMessage)
{
    Show(AMessage);
}

bool TAnnouncer::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == window() && AEvent->type() == QEvent::WindowActivate) {
        window()->removeEventFilter(this);
        // After the window has told of its activation and its focus.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!FPending.isEmpty())
                    Show(std::exchange(FPending, QString()));
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TAnnouncer::Show(const QString& AMessage)
{
    setAccessibleName(AMessage);
    // Each message is a new appearance, also when it repeats the last one.
    hide();
    show();
}

} // namespace quorlane
