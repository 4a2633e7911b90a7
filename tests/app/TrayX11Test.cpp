// The tray icon's colour on the real X server, against a tray that embeds icons and says which
// colour it wants them in.
#include "app/FakeSystemHotKeys.h"
#include "app/SablewickMenuBar.h"
#include "app/StudioSession.h"
#include "components/StudioIcons.h"
#include "editor/EditorTestSupport.h"
#include "platform/system/PreferencesStore.h"
#include "platform/x11/X11SystemTray.h"
#include "preferences/AppPreferences.h"
#include "preferences/FakeSystemAppearance.h"
#include "support/HangGuard.h"
#include "support/TemporaryEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QRawFont>
#include <QTemporaryDir>
#include <QImage>
#include <QPalette>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace sablewick {
namespace {

// The tray's manager window: owns the screen's tray selection and states its colours. No icon is
// ever embedded; the application only reads what the tray says.
class FakeTrayManager {
public:
    explicit FakeTrayManager(std::optional<QColor> foreground)
        : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        if (foreground) {
            // Foreground, error, warning and success, each as 16-bit red, green, blue.
            long colours[12] = {};
            colours[0] = foreground->red() * 257;
            colours[1] = foreground->green() * 257;
            colours[2] = foreground->blue() * 257;
            XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_SYSTEM_TRAY_COLORS", False), XA_CARDINAL,
                            32, PropModeReplace, reinterpret_cast<unsigned char*>(colours), 12);
        }
        const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(m_display));
        XSetSelectionOwner(m_display, XInternAtom(m_display, selection.c_str(), False), m_window, CurrentTime);
        XSync(m_display, False);
    }
    ~FakeTrayManager()
    {
        if (!m_display)
            return;
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }
    bool isRunning() const { return m_display != nullptr; }

private:
    Display* m_display;
    Window m_window = 0;
};

// The colour of the icon's painted pixels (the most opaque one).
QColor paintedColour(const QIcon& icon)
{
    const QImage image = icon.pixmap(22).toImage().convertToFormat(QImage::Format_ARGB32);
    QColor found;
    int alpha = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.alpha() > alpha) {
                found = c;
                alpha = c.alpha();
            }
    return found;
}

// A session over an editor of its own, with preferences in memory and fake hot keys.
struct TraySession {
    StudioSessionServices services()
    {
        StudioSessionServices s;
        s.defaults = &defaults;
        s.preferences = &preferences;
        s.editor = bench.services;
        s.makeHotKeys = [this] { return std::make_unique<test::FakeSystemHotKeys>(keys); };
        return s;
    }

    test::EditorBench bench;
    MemoryPreferencesStore defaults;
    AppPreferences preferences{defaults, std::make_shared<test::FakeSystemAppearance>()};
    test::FakeSystemHotKeys::State keys;
    StudioSession session{services()};
};

TEST(TrayX11Test, TheIconTakesTheColourTheTrayAsksFor)
{
    ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "x11 tests run under the test command's Xvfb";
    TraySession host;
    AppPreferences& preferences = host.preferences;
    StudioSession& session = host.session;
    // Dark windows, chosen in the application: the tray's panel is light.
    preferences.setAppearance(StudioAppearance::dark);

    const QColor panelText(0x20, 0x30, 0x40);
    FakeTrayManager tray(panelText);
    ASSERT_TRUE(tray.isRunning());
    ASSERT_EQ(systemTrayForeground(), std::optional<std::uint32_t>(0x203040));

    SablewickMenuBar menuBar(session, {});
    const QColor painted = paintedColour(menuBar.icon());
    ASSERT_TRUE(painted.isValid());
    EXPECT_EQ(painted.rgb(), panelText.rgb());
    EXPECT_NE(painted.rgb(), QApplication::palette().color(QPalette::WindowText).rgb())
        << "drawn in the windows' colour";
    preferences.setAppearance(StudioAppearance::system);
}

TEST(TrayX11Test, ATrayThatNamesNoColourLeavesItToTheDesktop)
{
    ASSERT_NE(qgetenv("DISPLAY"), QByteArray());
    {
        FakeTrayManager tray(std::nullopt);
        ASSERT_TRUE(tray.isRunning());
        EXPECT_EQ(systemTrayForeground(), std::nullopt);
    }
    EXPECT_EQ(systemTrayForeground(), std::nullopt) << "no tray at all";
}

// Everything the standard error receives while it lives, read back when asked.
class CapturedStandardError {
public:
    CapturedStandardError()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        m_file = std::tmpfile();
        ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~CapturedStandardError()
    {
        restore();
        std::fclose(m_file);
    }
    std::string text()
    {
        restore();
        std::rewind(m_file);
        std::string text;
        char buffer[4096];
        while (const size_t read = std::fread(buffer, 1, sizeof buffer, m_file))
            text.append(buffer, read);
        return text;
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    int m_saved = -1;
    std::FILE* m_file = nullptr;
};

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Without a symbol font the program can use, whatever lies at its path, it says once which file
// and which package are missing, and the tray icon is still a picture: the viewfinder's corners
// drawn as plain lines. A pipe at the path does not hold it up.
TEST(TrayX11Test, WithoutAUsableSymbolFontTheIconStillShowsAndTheProgramSaysWhyOnce)
{
    ASSERT_NE(qgetenv("DISPLAY"), QByteArray());
    const QString installed = studioSymbolFontFile();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile font(installed);
    ASSERT_TRUE(font.open(QIODevice::ReadOnly)) << "the icon set's font is not installed";
    const QByteArray bytes = font.readAll();

    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;
    };
    const std::vector<Case> cases{
        {"pipe", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"empty",
         [](const QString& path) {
             QFile file(path);
             return file.open(QIODevice::WriteOnly);
         }},
        {"damaged",
         [&bytes](const QString& path) {
             // The start of the font, cut off where its glyphs begin.
             QFile file(path);
             return file.open(QIODevice::WriteOnly) && file.write(bytes.left(bytes.size() / 8)) > 0;
         }},
        {"missing", [](const QString&) { return true; }},
    };
    TraySession host;
    StudioSession& session = host.session;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name) + QStringLiteral(".ttf"));
        ASSERT_TRUE(c.make(path));
        test::ScopedEnvironment environment;
        environment.set("SABLEWICK_SYMBOL_FONT", path.toStdString());
        ASSERT_EQ(studioSymbolFontFile(), path);

        QImage icon;
        std::string said;
        {
            test::HangGuard guard(60, std::string("drawing symbols with a ") + c.name + " font file");
            CapturedStandardError standardError;
            useStudioSymbolFontFile(studioSymbolFontFile());
            SablewickMenuBar menuBar(session, {});
            icon = menuBar.icon().pixmap(22).toImage().convertToFormat(QImage::Format_ARGB32);
            menuBar.menu()->grab();
            EXPECT_FALSE(studioSymbolFont().isValid());
            EXPECT_FALSE(studioSymbolFontProblem().isEmpty());
            said = standardError.text();
        }
        EXPECT_EQ(occurrences(said, path.toStdString()), 1u) << said;
        EXPECT_EQ(occurrences(said, studioSymbolFontPackage), 1u) << said;

        ASSERT_FALSE(icon.isNull()) << "no tray icon";
        ASSERT_EQ(icon.size(), QSize(22, 22));
        int inked = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                inked += qAlpha(icon.pixel(x, y)) > 160;
        EXPECT_GT(inked, 30) << "a blank tray icon";
        // The viewfinder: each corner inked, the middle clear.
        for (const QPoint corner : {QPoint(4, 4), QPoint(17, 4), QPoint(17, 17), QPoint(4, 17)})
            EXPECT_GT(qAlpha(icon.pixel(corner)), 160) << corner.x() << "," << corner.y();
        EXPECT_EQ(qAlpha(icon.pixel(11, 11)), 0);
    }
    useStudioSymbolFontFile(installed);
    EXPECT_TRUE(studioSymbolFont().isValid());
    EXPECT_TRUE(studioSymbolFontProblem().isEmpty());
}

}  // namespace
}  // namespace sablewick
