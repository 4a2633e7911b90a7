#pragma once

#include "app/OwnWindows.h"
#include "screenshots/ScreenshotCaptureServices.h"

#include <vector>

namespace sablewick {

// The application's own windows on the screen, hidden for a display capture and shown again
// afterwards where they stood: only those that were showing come back, so a closed window stays
// closed.
class TopLevelWindows final : public ApplicationWindows {
public:
    void hide() override;
    void show(bool activate) override;

private:
    std::vector<WindowPlace> m_hidden;
};

}  // namespace sablewick
