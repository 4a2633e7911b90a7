/*
 * Hands each request of the image editor window straight to the studio session it wraps, reading
 * the pointer setting from that session's screenshot capture. When the window appears, the session
 * configures windows and opens each one by id through the application object.
 */
#include "app/ImageWindowSession.h"

#include "app/SablewickApp.h"
#include "app/StudioSession.h"
#include "screenshots/ScreenshotCapture.h"

namespace sablewick {

ScreenshotModel& ImageWindowSession::screenshot() { return m_session.screenshot(); }
std::optional<QString> ImageWindowSession::pointerAlwaysShown() const
{
    return m_session.screenshotCapture().pointerAlwaysShown();
}

void ImageWindowSession::captureScreenshot(const ScreenshotCaptureOptions& options) { m_session.captureScreenshot(options); }
void ImageWindowSession::importImage() { m_session.importImage(); }
void ImageWindowSession::openImage(const QUrl& url) { m_session.openImage(url); }
void ImageWindowSession::pasteImage() { m_session.pasteImage(); }
bool ImageWindowSession::hasInstalledUpdate() const { return m_session.hasInstalledUpdate(); }
bool ImageWindowSession::saveAndReopenForUpdate() { return m_session.saveAndReopenForUpdate(); }

void ImageWindowSession::windowAppeared()
{
    // The lambda holds the application by pointer, so the application must outlive every call the
    // session makes to it.
    SablewickApp* app = &m_app;
    m_session.configureWindows([app](const QString& id) { app->openWindow(id); });
}

}  // namespace sablewick
