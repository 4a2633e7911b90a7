#pragma once

class QWidget;

namespace sablewick {

// A window about to open beside another window of the application, on a desktop that tiles them:
// where its share of the screen would be narrower than its least width, it opens floating at its
// own size instead, its least size kept. Elsewhere nothing changes.
void floatWhereTilingWouldSqueeze(QWidget* window);

}  // namespace sablewick
