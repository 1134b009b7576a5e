#pragma once
// The tall form of the logger setup panel: the settings at the top, the
// status, start and end below them and Read and Write side by side at the
// bottom, placed below the status window. It shares the wide panel's
// operations and differs only where SetupPanelForm says.
#include "logger/ui/frm_setupdp.h"

namespace zurozi {

class frm_setupDP_SideView : public frm_setupDP {
  Q_OBJECT
 public:
  explicit frm_setupDP_SideView(QWidget* parent = nullptr);

  // The panel's size in twips.
  static constexpr int WidthTwips = 4185;
  static constexpr int HeightTwips = 5265;

 private:
  void layOutTall();
};

// Creates the tall panel for a status window: sets its MyRTMaster, makes it a
// fixed child of the main window of WidthTwips x HeightTwips, runs its set-up
// (which places it below the status window) and shows it.
frm_setupDP_SideView* OpenSetupSideView(frm_DataPackRT& master);

}  // namespace zurozi
