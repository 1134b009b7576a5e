/*
 * Builds the non-blocking "Data Analysis" window as a grid. Row 0 holds the column heads, rows 1
 * to 7 the row captions, and each value label sits at its row and column. Value labels are named
 * after their array and index, such as "lbl_Repeats(2)". Array index 0 maps to the total column
 * and index c to channel column c, through columnOf. Close unloads the form.
 */
#include "core/ui/frm_anadat.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <span>

#include "core/ui/gradient.h"
#include "platform/forms.h"

namespace zurozi {

namespace {
// Columns of the grid: row titles, the four channels, the total.
constexpr int ChannelColumn = 1;  // channel c sits in column c
constexpr int TotalColumn = 5;

// Examples: columnOf(0) is 5 (the total) and columnOf(3) is 3.
int columnOf(int index) { return index == 0 ? TotalColumn : ChannelColumn + index - 1; }
}  // namespace

frm_AnaDat::frm_AnaDat(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frm_AnaDat"));
  setWindowTitle(QStringLiteral("Data Analysis"));
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(false);

  auto* grid = new QGridLayout(this);
  grid->setHorizontalSpacing(16);
  auto value = [this](const QString& name) {
    auto* l = new QLabel(QStringLiteral("0"), this);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
  };
  for (int c = 0; c < 4; ++c) {
    lbl_ChanName[c] = new QLabel(QStringLiteral("Channel"), this);
    lbl_ChanName[c]->setObjectName(QStringLiteral("lbl_ChanName(%1)").arg(c));
    // Head c, which is zero-based, sits over channel column c + 1.
    grid->addWidget(lbl_ChanName[c], 0, ChannelColumn + c);
  }
  grid->addWidget(new QLabel(QStringLiteral("Total"), this), 0, TotalColumn);

  const char* rows[] = {"Total Points", "Repeats", "Simultaneous", "Zeros", "Spikes", "Power Outs", "Time Errors"};
  for (int r = 0; r < 7; ++r) grid->addWidget(new QLabel(QString::fromLatin1(rows[r]), this), r + 1, 0);

  lbl_TotPoints = value(QStringLiteral("lbl_TotPoints"));
  grid->addWidget(lbl_TotPoints, 1, TotalColumn);
  lbl_SimulReps = value(QStringLiteral("lbl_SimulReps"));
  grid->addWidget(lbl_SimulReps, 3, TotalColumn);
  // Labels below `first` are still created and named, but they are hidden and left out of the
  // grid. The tool can then write to them through a valid pointer.
  auto fill = [&](std::span<QLabel*> labels, const char* name, int row, int first) {
    for (int i = 0; i < int(labels.size()); ++i) {
      labels[i] = value(QStringLiteral("%1(%2)").arg(QString::fromLatin1(name)).arg(i));
      if (i < first) labels[i]->hide();
      else grid->addWidget(labels[i], row, columnOf(i));
    }
  };
  fill(lbl_Repeats, "lbl_Repeats", 2, 0);
  fill(lvl_Zeros, "lvl_Zeros", 4, 0);
  fill(lbl_Spikes, "lbl_Spikes", 5, 0);
  // Only index 1 is placed. It goes in channel column 1.
  fill(lbl_Pos, "lbl_Pos", 6, 1);
  fill(lbl_TimSyncs, "lbl_TimSyncs", 7, 1);

  Command1 = new QPushButton(QStringLiteral("Close"), this);
  Command1->setObjectName(QStringLiteral("Command1"));
  grid->addWidget(Command1, 8, TotalColumn);
  connect(Command1, &QPushButton::clicked, this, &frm_AnaDat::Command1_Click);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  Forms::Load(this);
  adjustSize();
  PaintFormGradient(*this, palette().color(QPalette::Window), 0);
}

void frm_AnaDat::Command1_Click() { Forms::Unload(this); }

}  // namespace zurozi
