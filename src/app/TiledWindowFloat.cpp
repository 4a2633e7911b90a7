#include "app/TiledWindowFloat.h"

#include "app/AppLog.h"
#include "app/OwnWindows.h"
#include "app/RecordingPanel.h"
#include "platform/wayland/WaylandDesktop.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace sablewick {

namespace {

// Gives a window its own least and greatest sizes back once the desktop has mapped it: the
// first picture, drawn while the expose is handled, is what the desktop maps.
class SizeLimitsBack final : public QObject {
public:
    SizeLimitsBack(QWidget* window, QSize minimum, QSize maximum)
        : QObject(window)
        , m_window(window)
        , m_minimum(minimum)
        , m_maximum(maximum)
    {
        window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && m_window->windowHandle()->isExposed())
            QMetaObject::invokeMethod(this, &SizeLimitsBack::giveBack, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    void giveBack()
    {
        m_window->setMinimumSize(m_minimum);
        m_window->setMaximumSize(m_maximum);
        deleteLater();
    }

    QWidget* m_window;
    QSize m_minimum;
    QSize m_maximum;
};

// Whether another window of the application stands on the screen, one the desktop would share
// the screen with; the recording panel floats above them all.
bool besideAnother(const QWidget* window)
{
    for (const WindowPlace& place : ownWindowsOnScreen())
        if (place.window != window && !qobject_cast<const RecordingPanel*>(place.window.data()))
            return true;
    return false;
}

}  // namespace

void floatWhereTilingWouldSqueeze(QWidget* window)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) || !isSwayDesktop() || window->isVisible()
        || !besideAnother(window))
        return;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint());
    // Sway splits the screen between the two; a tabbed or stacked container would not, but which
    // one the window joins is the desktop's to say.
    if (!screen || screen->availableGeometry().width() / 2 >= minimum.width())
        return;
    // Sway floats a window of one fixed size as it maps it.
    qCDebug(lcApp) << "Opening" << window->objectName() << "floating: half the screen is narrower than its"
                   << minimum.width() << "px";
    const QSize own = window->size().expandedTo(minimum);
    const QSize least = window->minimumSize();
    const QSize greatest = window->maximumSize();
    window->setFixedSize(own);
    window->createWinId();
    new SizeLimitsBack(window, least, greatest);
}

}  // namespace sablewick
