// "Generate Flow Log": flow of the active log through its site's channel.
#include <QTimer>

#include "core/datarout.h"
#include "core/logparts.h"
#include "core/sensorregistry.h"
#include "core/waits.h"
#include "core/ui/frm_main.h"
#include "graph/ui/dldata.h"
#include "platform/prompts.h"
#include "platform/runningwork.h"
#include "tools/derivedlog.h"
#include "tools/flowlog.h"
#include "tools/hydraulics.h"
#include "tools/ui/frm_chanparams.h"
#include "tools/ui/toolsinstall.h"
#include "tools/ui/toolsui.h"

namespace zurozi {

// Shows the Channel Setup dialog modally; tests replace it. True when OK.
std::function<bool(std::int16_t site)> RunChannelSetup = [](std::int16_t site) {
  frm_ChanParams dlg(site, MainForm());
  dlg.exec();
  return !dlg.Cancelled;
};

void mnu_TFlowLog_Click() {
  auto a = ActiveLogOrBeep();
  if (!a) return;
  const std::int16_t srcSlot = a->slot;
  SensorRegistry& reg = CurrentSensorRegistry();
  // Cancel on the new logger's name ends the command: nothing registered.
  const std::int16_t site = PrepareFlowSite(reg, *a->log, [](const QString& proposed) {
    return prompts().InputBox(QString::fromLatin1(NewSitePrompt), QString::fromLatin1(NewSiteTitle), proposed);
  });
  if (site < 0 || !RunChannelSetup(site)) return;
  const DataLog source = DataLogs()[srcSlot];
  ActiveLog copy = *a;
  copy.log = const_cast<DataLog*>(&DataLogs()[srcSlot]);
  const LogSeries* cursor = SeriesOf(source, CursorSeries(copy));
  if (!cursor) cursor = source.FindSeries(1, 1, 1);
  if (!cursor) return;
  // The flow log is built from a copy of the source over two yields; an
  // exit meanwhile waits until the new log and its window are complete.
  const RunningWork work(QStringLiteral("used for a flow log"), srcSlot, LogUse::Read);
  if (!work.GrantedOrSay()) return;
  std::optional<ZeroAdvice> advice;
  {
    BusyPointer busy;
    SafeYield();
    auto n = BeginNewLog();
    if (!n) return;
    const QString caption = FlowLogCaption(source.LogTitle, srcSlot, n->slot);
    SetCaption(*n, caption);
    SetDerivedHeads(*n->log, caption);
    const SensorSite& s = CurrentSensorRegistry().sites[std::size_t(site)];
    FlowPoints f = ComputeFlowPoints(source, *cursor, s, ChannelTable());
    const std::int32_t runs = f.runs, zeros = f.zeros;
    FillFlowLog(source, s, std::move(f), *n->log);
    const LogSeries& out = n->log->Panes[1].Channels[1].Series[1];
    if (out.PointCount() < 1) {
      Abandon(*n);
      return;
    }
    n->log->LogSubtitle = ReadingsSubtitle(*n->log);
    CarryParts(source, *n->log);
    StartBuild(*n);
    advice = ZeroFilterAdvice(runs, zeros, out.PointCount(), out.IntervalCode);
  }
  SafeYield();
  if (advice) prompts().MsgBox(advice->text, mb::Information, QString());
}

}  // namespace zurozi
