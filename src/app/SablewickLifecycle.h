#pragma once

#include <QPointer>
#include <QWidget>

namespace sablewick {

class EditorModel;
class StudioSession;

// The application's launch and termination work, and the registry through which the parts of the
// shell find the session, the video editor and the two editor windows without owning them. Each
// entry empties itself when its object goes. Main thread only.
class SablewickLifecycle {
public:
    static inline QPointer<StudioSession> session;
    static inline QPointer<EditorModel> editor;
    static inline QPointer<QWidget> editorWindow;
    static inline QPointer<QWidget> screenshotWindow;

    // Applies the stored appearance and arms the session's system-wide keys.
    static void applicationDidFinishLaunching();
    // Saves the pending edits and the recovery copies of both editors, and cancels a screenshot
    // capture and an image export under way.
    static void applicationWillTerminate();
    // The desktop ends the program (a logout, a shutdown, `kill`) and nobody can be asked about the
    // work under way: a recording ends as its Stop ends it, with the movie finished and its sidecar
    // written, and a video export is cancelled, which removes its hidden movie as it stops. The
    // termination work follows, as for any quit.
    static void applicationWillEndUnasked();
    // The process ends without its event loop returning: Qt calls exit() once its connection to
    // the display breaks (the X server went away). A recording under way is finished and its
    // sidecar written first; the rest goes with the process. Does nothing once the session is gone.
    static void applicationWillExitAbruptly();
};

}  // namespace sablewick
