#include "graph/ui/dldata.h"

#include <QTimer>
#include <QVBoxLayout>

#include "core/ui/frm_main.h"
#include "platform/chartcontrol.h"

namespace zurozi {

DLdata::DLdata(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DLdata"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  dlgraph_ = new ChartControl(this);
  dlgraph_->setObjectName(QStringLiteral("dlgraph"));
  layout->addWidget(dlgraph_);
  tmr_BuildGraph_ = new QTimer(this);
  tmr_BuildGraph_->setObjectName(QStringLiteral("tmr_BuildGraph"));
  tmr_BuildGraph_->setInterval(11);
}

DLdata::~DLdata() = default;

DLdata* NewChartWindow(std::int16_t slot) {
  auto* w = new DLdata;
  if (frm_main* m = MainForm()) m->AddChild(w);
  w->Myidx = slot;
  w->Zoom = 0;
  return w;
}

}  // namespace zurozi
