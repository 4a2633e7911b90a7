// A Wayland window that never looks the same twice: its grey level cycles and a square crosses
// its middle row, so a recording of it changes from frame to frame, also at its centre. A line
// "hold" on its standard input turns it a still light grey (230) that its cycle never shows, a
// picture a test can wait for.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <string_view>
#include <unistd.h>

namespace {

class MovingWindow : public QRasterWindow {
public:
    static constexpr int heldLevel = 230;
    MovingWindow() { m_clock.start(); }
    void hold()
    {
        m_held = true;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double t = static_cast<double>(m_clock.elapsed()) / 1000.0;
        QPainter painter(this);
        if (m_held) {
            painter.fillRect(QRect(QPoint(0, 0), size()), QColor(heldLevel, heldLevel, heldLevel));
            return;
        }
        const int level = 40 + static_cast<int>(t * 60) % 160;
        painter.fillRect(QRect(QPoint(0, 0), size()), QColor(level, level, level));
        const int side = height() / 4;
        const int x = static_cast<int>(t * 400) % std::max(1, width() - side);
        painter.fillRect(QRect(x, (height() - side) / 2, side, side), Qt::white);
    }

private:
    QElapsedTimer m_clock;
    bool m_held = false;
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "wayland");
    QGuiApplication app(argc, argv);
    MovingWindow window;
    window.resize(640, 480);
    window.show();
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &window, [&window] { window.update(); });
    repaint.start(15);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&window, &input] {
        char line[64];
        const ssize_t got = ::read(STDIN_FILENO, line, sizeof line);
        if (got <= 0)
            input.setEnabled(false);
        else if (std::string_view(line, static_cast<std::size_t>(got)).starts_with("hold"))
            window.hold();
    });
    return app.exec();
}
