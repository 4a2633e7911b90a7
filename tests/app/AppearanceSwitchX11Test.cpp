// A switch between light and dark while the windows are up, on the real X server: every symbol,
// the tray menu and the save prompt are drawn in the new scheme's colours at once, as a fresh
// launch would draw them.
#include "app/FakeSystemHotKeys.h"
#include "app/SablewickMenuBar.h"
#include "app/StudioSession.h"
#include "components/StudioDialogs.h"
#include "components/StudioLabel.h"
#include "components/StudioSlider.h"
#include "components/StudioStyle.h"
#include "components/StudioTheme.h"
#include "editor/EditorTestSupport.h"
#include "mainwindow/MainWindowText.h"
#include "mainwindow/PreviewColumn.h"
#include "platform/system/PreferencesStore.h"
#include "preferences/AppPreferences.h"
#include "preferences/FakeSystemAppearance.h"
#include "workspace/ContentState.h"
#include "workspace/EditorTimeline.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace sablewick {
namespace {

// Sums the absolute differences of red, green and blue, ignoring alpha, so results run from 0 to
// 765. For example, black against white gives 255 × 3 = 765.
int distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The colour `ink` shows as, drawn over an opaque `background`.
QColor shownOver(const QColor& ink, const QColor& background)
{
    // Blends by the ink's alpha. For example, white at alpha 0.5 over black comes out as a grey of
    // 0.5 in each channel, and alpha 1 gives the ink unchanged.
    const double a = ink.alphaF();
    return QColor::fromRgbF(ink.redF() * a + background.redF() * (1 - a),
                            ink.greenF() * a + background.greenF() * (1 - a),
                            ink.blueF() * a + background.blueF() * (1 - a));
}

// The pixel of `area` that differs most from `background`: where a symbol or a letter is fully
// inked.
QColor strongestInk(const QImage& image, const QRect& area, const QColor& background)
{
    // Starts from the background itself, so an area with nothing drawn returns the background. The
    // strict `>` keeps the first pixel found among equally distant ones, scanning row by row from
    // the top.
    QColor found = background;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (const QColor c = image.pixelColor(x, y); distance(c, background) > distance(found, background))
                found = c;
    return found;
}

// Empty when the symbol drawn in `area` of `image` is inked in `ink` over the background at the
// area's corner; otherwise what was drawn instead.
std::string inkFault(const QImage& image, const QRect& area, const QColor& ink)
{
    // The area's top-left pixel stands for the background, so the area must be laid out with that
    // corner clear of the symbol.
    const QColor background = image.pixelColor(area.topLeft());
    const QColor expected = shownOver(ink, background);
    const QColor drawn = strongestInk(image, area, background);
    // The tolerance of 60 is summed over three channels, for example 20 apart in each of them.
    if (distance(drawn, expected) <= 60)
        return {};
    return "inked " + drawn.name().toStdString() + " on " + background.name().toStdString() + ", not "
        + expected.name().toStdString();
}

// Each parameter is the appearance before the switch and the appearance after it.
class AppearanceSwitchX11Test : public ::testing::TestWithParam<std::pair<StudioAppearance, StudioAppearance>> {
protected:
    void SetUp() override
    {
        ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "x11 tests run under the test command's Xvfb";
        StudioStyle::install();
        services.defaults = &defaults;
        services.preferences = &preferences;
        services.editor = bench.services;
        // Each hot-key object the session makes is a fake that works on the shared `keys` state.
        services.makeHotKeys = [this] { return std::make_unique<test::FakeSystemHotKeys>(keys); };
        // `services` is moved into the session here and is not read again afterwards.
        session = std::make_unique<StudioSession>(std::move(services));
        ASSERT_TRUE(bench.open(test::Clips::get().threeSeconds));
    }
    // Puts the appearance back to system when the test ends, whichever scheme it switched to.
    void TearDown() override { preferences.setAppearance(StudioAppearance::system); }

    // Members are destroyed in reverse order, so `session` goes before the preferences, store,
    // keys and bench it was handed.
    test::EditorBench bench;
    MemoryPreferencesStore defaults;
    // `defaults` is declared above, so it is already built when these preferences take it, and
    // `theme` below is built after them.
    AppPreferences preferences{defaults, std::make_shared<test::FakeSystemAppearance>()};
    StudioTheme theme{preferences};
    test::FakeSystemHotKeys::State keys;
    StudioSessionServices services;
    std::unique_ptr<StudioSession> session;
};

TEST_P(AppearanceSwitchX11Test, SymbolsTheTrayMenuAndThePromptTakeTheNewColoursAtOnce)
{
    const auto [from, to] = GetParam();
    // The window is built in the old scheme, so the check below sees how the switch recolours
    // widgets that already exist.
    preferences.setAppearance(from);

    // The timeline and the preview's column in one window, made in the old appearance.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    std::optional<QUuid> selected;
    double scale = 1;
    // The selection and scale are bound to locals, and the two callbacks do nothing because the
    // test only looks at what is drawn.
    auto* timeline = new EditorTimeline(
        session->editor(), StudioBinding<std::optional<QUuid>>::to(selected), StudioBinding<double>::to(scale),
        [](std::optional<double>) {}, [](const FocusPoint&) {}, preferences, &window);
    ContentState state(session->editor());
    auto* preview = new PreviewColumn(session->editor().document(), state, new QWidget, &window);
    column->addWidget(preview, 1);
    column->addWidget(timeline);
    window.resize(1100, 700);
    window.show();
    // Waits until the window is exposed on the server, so that the later grab paints a laid-out
    // window.
    ASSERT_TRUE(test::waitUntil([&] { return window.isVisible() && window.windowHandle()->isExposed(); }));
    SablewickMenuBar menuBar(*session, {});

    preferences.setAppearance(to);
    // Lets the appearance change be dealt with before the check below and the grab.
    QCoreApplication::processEvents();
    ASSERT_EQ(StudioTheme::applicationEnvironment().isDark(), to == StudioAppearance::dark);

    // The symbols beside the timeline's title and trim, either side of its magnification, and
    // the movie's above the preview.
    struct Symbol {
        const char* name;
        QWidget* widget;
        StudioLabelRole role;
    };
    // Finds the StudioLabel with this text and returns item 0 of its parent's layout, the widget
    // placed before it. It returns nullptr when there is no such label, which the ASSERT_NE below
    // reports by name.
    const auto besideText = [&](const QString& text) -> QWidget* {
        for (auto* label : timeline->findChildren<StudioLabel*>())
            if (label->text() == text)
                return label->parentWidget()->layout()->itemAt(0)->widget();
        return nullptr;
    };
    // Items 0 and 2 of the slider's row are the symbols on either side of it.
    QLayout* magnification = timeline->findChild<StudioSlider*>()->parentWidget()->layout();
    // `film` stays nullptr when no symbol view shows "film", and the loop below then fails by
    // name.
    QWidget* film = nullptr;
    for (auto* view : preview->findChildren<StudioSymbolView*>())
        if (view->symbol() == QStringLiteral("film"))
            film = view;
    const std::vector<Symbol> symbols{
        {"timeline title", besideText(QStringLiteral("Timeline")), StudioLabelRole::primary},
        {"trim", besideText(QStringLiteral("Trim")), StudioLabelRole::primary},
        {"zoom out", magnification->itemAt(0)->widget(), StudioLabelRole::secondary},
        {"zoom in", magnification->itemAt(2)->widget(), StudioLabelRole::secondary},
        {"movie", film, StudioLabelRole::secondary},
    };
    // One grab after the switch serves every symbol, and ARGB32 gives pixelColor a known format to
    // read.
    const QImage drawn = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    for (const Symbol& symbol : symbols) {
        ASSERT_NE(symbol.widget, nullptr) << symbol.name;
        ASSERT_TRUE(symbol.widget->isVisible()) << symbol.name;
        // The widget's rectangle is mapped into window coordinates, because the grab covers the
        // whole window.
        const QRect area(symbol.widget->mapTo(&window, QPoint(0, 0)), symbol.widget->size());
        EXPECT_EQ(inkFault(drawn, area, studioLabelColor(symbol.widget, symbol.role)), "") << symbol.name;
    }

    // The tray menu, drawn in the application's palette: each symbol in its text colour.
    QMenu* menu = menuBar.menu();
    // The menu is polished and sized without being shown, so that its grab and actionGeometry
    // reflect its laid-out rows.
    menu->ensurePolished();
    menu->adjustSize();
    const QImage menuImage = menu->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor menuText = menu->palette().color(QPalette::WindowText);
    ASSERT_EQ(menuText, QApplication::palette().color(QPalette::WindowText));
    int withSymbol = 0;
    for (QAction* action : menu->actions()) {
        // Only enabled entries with an icon are checked and counted.
        if (action->isSeparator() || action->icon().isNull() || !action->isEnabled())
            continue;
        ++withSymbol;
        const QRect row = menu->actionGeometry(action);
        // The symbol area is a 16-pixel square, 10 px in from the row's left and centred on it.
        // For example, a row from y 20 to 49 has centre 34, so the square runs from 27 to 42.
        const QRect symbol(row.left() + 10, row.center().y() + 1 - 8, 16, 16);
        EXPECT_EQ(inkFault(menuImage, symbol, menuText), "") << action->text().toStdString();
    }
    EXPECT_GE(withSymbol, 4) << "the menu's chosen items carry symbols";

    // The save prompt, asked after the switch over the window made before it.
    QImage prompt;
    QColor promptWindow, promptText;
    // runAlert below blocks in a modal loop, and this 10 ms timer fires inside that loop to find
    // the box.
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Waits until the box is exposed, so the grab shows it as drawn.
        if (!box || !box->windowHandle() || !box->windowHandle()->isExposed())
            return;
        // The timer is stopped first, so the prompt is grabbed only once.
        look.stop();
        prompt = box->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        for (auto* label : box->findChildren<QLabel*>())
            if (label->text() == MainWindowText::savePromptMessage) {
                const QRect area(label->mapTo(box, QPoint(0, 0)), label->size());
                // The question label's corner gives the background, and its strongest ink gives
                // the text colour.
                promptWindow = prompt.pixelColor(area.topLeft());
                promptText = strongestInk(prompt, area, promptWindow);
            }
        // Rejecting the box ends the modal loop, so runAlert returns.
        box->reject();
    });
    look.start();
    QtStudioDialogs(&window).runAlert({MainWindowText::savePromptMessage,
                                       MainWindowText::savePromptDetail,
                                       {MainWindowText::saveProjectButton, MainWindowText::cancelButton},
                                       1});
    // `prompt` stays null if the timer never found an exposed box.
    ASSERT_FALSE(prompt.isNull()) << "the prompt never showed";
    const QPalette now = QApplication::palette();
    // Both colours are compared with the palette after the switch, within 12 for the background
    // and 90 for the text.
    EXPECT_LE(distance(promptWindow, now.color(QPalette::Window)), 12)
        << promptWindow.name().toStdString() << " behind the prompt's question";
    EXPECT_LE(distance(promptText, now.color(QPalette::WindowText)), 90)
        << promptText.name().toStdString() << " for the prompt's question";
}

// The suite runs once in each direction, light to dark and dark to light.
INSTANTIATE_TEST_SUITE_P(BothWays, AppearanceSwitchX11Test,
                         ::testing::Values(std::pair{StudioAppearance::light, StudioAppearance::dark},
                                           std::pair{StudioAppearance::dark, StudioAppearance::light}),
                         [](const auto& info) {
                             // Each instance is named after the appearance it switches to.
                             return info.param.second == StudioAppearance::dark ? "LightToDark" : "DarkToLight";
                         });

}  // namespace
}  // namespace sablewick
