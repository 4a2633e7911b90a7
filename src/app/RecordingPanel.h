#pragma once

#include <QDateTime>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QTimer;

namespace sablewick {

class AppPreferences;
class Recorder;
class StudioElidedLabel;
class StudioLabel;

// The small floating panel that follows a recording: the elapsed time, marking a zoom at the
// pointer and stopping while it records; progress while the movie is finished; then opening or
// revealing the recording, or why it stopped. It floats above other windows and never takes the
// keyboard focus from the application being recorded. It follows the recorder's published state.
class RecordingPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize panelSize{390, 64};
    static constexpr int topMargin = 18;
    static constexpr double cornerRadius = 16;

    // `recorder` and `preferences` must outlive the panel.
    RecordingPanel(Recorder& recorder, AppPreferences& preferences, QWidget* parent = nullptr);

    // Where the panel goes: centred at the top of the available area, 18 px below its top edge;
    // a 1440 × 900 area at the origin when there is no screen.
    static QRect placement(const QRect& availableArea);

    // The clock: whole seconds from `start` to `at` (never negative) as minutes and seconds,
    // "%02d:%02d"; minutes are not limited (125:07).
    static QString elapsed(const QDateTime& start, const QDateTime& at);

    enum class Row { recording, finishing, ready, stopped };
    Row row() const;

    // Cuts the window to its rounded outline, or shows it whole. A desktop without a compositing
    // manager draws the translucent corners black; cut off, they show what lies below.
    void cutToOutline(bool cut);

    // Where the desktop, not the panel, decides where it stands (over the editor, as likely as
    // not), "Recording ready" asks to be dismissed `after` it shows, or as soon as another window
    // of the application gets the keyboard: the editor the recording opened in is the user's now.
    // A ready row that tells of a problem stays.
    void leaveOnceReady(std::chrono::milliseconds after);

protected:
    // While a recording runs the panel is its one control on the screen: the desktop's close
    // (a window manager's close binding) leaves it up.
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

signals:
    // "Edit": the session opens the editor window; the panel closes itself after emitting it.
    void editRequested();
    // The dismiss button (or "Edit").
    void dismissRequested();
    // The panel has left the screen: dismissed, or closed by the desktop.
    void hidden();

private:
    QWidget* makeRecordingRow();
    QWidget* makeReadyRow();
    QWidget* makeDismissButton();
    void follow();
    void tick();
    void reveal();
    bool leavesNow() const;

    Recorder& m_recorder;
    AppPreferences& m_preferences;
    QStackedWidget* m_status = nullptr;
    QStackedWidget* m_rows = nullptr;
    StudioLabel* m_clock = nullptr;
    StudioElidedLabel* m_readyText = nullptr;
    // Why the desktop could not show the finished recording's folder, until a reveal works.
    std::optional<QString> m_revealNotice;
    StudioElidedLabel* m_stoppedText = nullptr;
    QTimer* m_clockTimer = nullptr;
    QTimer* m_leaveTimer = nullptr;  // set by leaveOnceReady
};

// Owns the one panel: shown whenever a recording starts, reused until the user dismisses it.
class RecordingPanelController final : public QObject {
    Q_OBJECT
public:
    // The recorder's capture leaves the panel out of the pictures as it does every window of the
    // application (see OwnWindowsLeftOut).
    explicit RecordingPanelController(AppPreferences& preferences, QObject* parent = nullptr);
    ~RecordingPanelController() override;

    // Shows the panel for `recorder` (which must outlive the panel), or brings the existing one
    // forward without activating the application.
    void show(Recorder& recorder);
    void dismiss();
    RecordingPanel* panel() const { return m_panel; }

    // How long "Recording ready" stays where the desktop places the panel.
    static constexpr std::chrono::seconds readyStay{10};

    // Called by "Edit" before the panel closes: the session's openEditor action.
    std::function<void()> openEditor;

private:
    AppPreferences& m_preferences;
    QPointer<RecordingPanel> m_panel;
};

}  // namespace sablewick
