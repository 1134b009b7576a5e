// Zoom levels of the chart window. Level 0 is the full view, drawn by the
// chart build; leaving the zoomed levels rebuilds it.
#include <QTimer>

#include "graph/ui/dldata.h"

namespace zurozi {

// One level deeper around the chart cursor: comes with the zoomed redraw.
void DLdata::ZoomIn() {}

// One level back; at level 0 the next timer tick rebuilds the full view.
void DLdata::ZoomOut() {
  Zoom = std::int16_t(Zoom - 1);
  if (Zoom <= 0) {
    Zoom = 0;
    tmr_BuildGraph_->start();
    return;
  }
  if (DoZoom() == -1) Zoom = 0;
}

// Redraw of the current zoom level: comes with the zoomed redraw; reports 0.
std::int16_t DLdata::DoZoom() { return 0; }

}  // namespace zurozi
