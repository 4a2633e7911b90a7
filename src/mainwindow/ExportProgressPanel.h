#pragma once

#include <QWidget>

class QProgressBar;

namespace sablewick {

class StudioButton;
class StudioLabel;

// What the window shows while an export runs: the title, the bar, the phase and percentage, and
// the cancel button. It cannot be closed by the user while the export runs; the window removes it
// when the export ends, except after a failure, which it shows with its reason until closed.
class ExportProgressPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 390;

    explicit ExportProgressPanel(QWidget* parent = nullptr);

    void setProgress(double progress, bool cancelling);
    // The export failed: the bar gives way to `reason` and the button closes the panel.
    void showFailure(const QString& reason);
    bool isShowingFailure() const { return m_failed; }

    QString title() const;
    QString phase() const;
    QString percentText() const;
    // The failure's reason, empty while none is shown.
    QString reason() const;
    StudioButton* cancelButton() const { return m_cancel; }

signals:
    void cancelRequested();
    void closeRequested();

private:
    StudioLabel* m_title;
    QProgressBar* m_bar;
    StudioLabel* m_phase;
    StudioLabel* m_percent;
    StudioLabel* m_reason;
    StudioButton* m_cancel;
    bool m_failed = false;
};

}  // namespace sablewick
