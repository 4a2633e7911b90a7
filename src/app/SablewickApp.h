#pragma once

#include "app/MenuBarItem.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QRect>

#include <functional>
#include <map>
#include <memory>

class QCloseEvent;

namespace sablewick {

class PreferencesStore;
class SablewickMenuBar;
class SablewickSettings;
class StudioSession;
struct StudioSessionServices;
class TerminationSignals;

// The windows' contents, made by the window folders above this one.
struct SablewickScenes {
    // The main window ("editor"); the application titles and sizes it.
    std::function<QWidget*()> makeMainWindow;
    // The image window ("screenshot"); a plain frame when not given.
    std::function<QWidget*()> makeImageWindow;
};

// The application object: its session, its four scenes in order (the main window, the tray menu,
// the image window and the settings window), the window registry, and what happens at launch,
// at quit and when another launch hands over. Main thread only; one per process.
class SablewickApp final : public QObject {
    Q_OBJECT

public:
    static inline const QString mainWindowId = QStringLiteral("editor");
    static inline const QString imageWindowId = QStringLiteral("screenshot");
    static inline const QString imageWindowTitle = QStringLiteral("Image Studio");
    static constexpr QSize mainWindowSize{1380, 900};
    static constexpr QSize imageWindowSize{1280, 840};
    // The desktop's key for an application's preferences: it opens the settings from either
    // editor window.
    static inline const QKeySequence settingsKey{Qt::CTRL | Qt::Key_Comma};

    // Asked before quitting while work is under way; true to quit anyway.
    using ConfirmQuit = std::function<bool(QWidget* parent)>;

    SablewickApp(SablewickScenes scenes, std::function<StudioSessionServices()> services, PreferencesStore& defaults,
                 QObject* parent = nullptr);
    ~SablewickApp() override;

    // Made the first time it is needed, then kept for the life of the application.
    StudioSession& session();

    // Shows the first scenes and runs the launch work.
    void start();

    // Brings the window with this id forward, opening a new one when none is open.
    void openWindow(const QString& windowId);
    // Brings the settings window forward. A window it was not showing opens centred over `over`
    // (the window it was asked from), or over the editor or image window that is on the screen
    // when asked from elsewhere (the tray), or on the screen when none is.
    void showSettings(QWidget* over = nullptr);
    SablewickSettings* settingsWindow() const;
    SablewickMenuBar* menuBar() const { return m_menuBar.get(); }

    // Another launch asked this process to come forward, with the file URLs it was given.
    void activate(const QStringList& fileUrls);

    // From now on SIGTERM, SIGHUP and SIGINT end the application as a confirmed quit does, without
    // the question: the desktop sends them at a logout or a shutdown, where nobody can answer.
    void endOnTerminationSignals();

    void perform(MenuBarCommand command);
    void setConfirmQuit(ConfirmQuit confirm) { m_confirmQuit = std::move(confirm); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeWindow(const QString& windowId);
    bool closeRegisteredWindow(QWidget* window, QCloseEvent* event);
    void showEditor();
    void updateTray();
    void updateQuitOnLastWindowClosed();
    void terminate();
    void quitUnasked(int signalNumber);

    SablewickScenes m_scenes;
    std::function<StudioSessionServices()> m_services;
    PreferencesStore& m_defaults;
    std::unique_ptr<StudioSession> m_session;
    std::unique_ptr<SablewickMenuBar> m_menuBar;
    QPointer<SablewickSettings> m_settings;
    ConfirmQuit m_confirmQuit;
    // Where each editor window stood when it was last closed, by its id.
    std::map<QString, QRect> m_lastPlaces;
    // The registered window whose close is being delivered.
    QObject* m_closing = nullptr;
    std::unique_ptr<TerminationSignals> m_terminationSignals;
    bool m_terminated = false;
    bool m_quittingUnasked = false;
    bool m_relaunching = false;
};

}  // namespace sablewick
