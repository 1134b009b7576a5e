// Disabled captions on a banded form background read on the band behind
// them, from the light top to the dark bottom, on light and dark bases.
#include "core/ui/gradient.h"
#include "platform/palette.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace zurozi {
namespace {

// Runs once for each of four bases, from light grey to near-black, so a disabled colour that suits
// only light or only dark forms fails on at least one of them.
TEST(DisabledCaptions, ReadOnTheBandBehindThem) {
  for (const QColor base : {QColor(240, 240, 240), QColor(192, 192, 192), QColor(0, 0, 128), QColor(40, 40, 40)}) {
    SCOPED_TRACE(base.name().toStdString());
    QWidget form;
    form.resize(300, 420);
    QList<QWidget*> captions;
    // Rows cycle radio button, label and check box at 68-pixel steps, so their tops run from y 10
    // to y 350 and sample the bands from the light top to the dark bottom; a group box and a radio
    // button inside it are added lower down.
    for (int row = 0; row < 6; ++row) {
      QWidget* c = row % 3 == 0 ? static_cast<QWidget*>(new QRadioButton("Metric", &form))
                   : row % 3 == 1 ? static_cast<QWidget*>(new QLabel("Flow Units", &form))
                                  : static_cast<QWidget*>(new QCheckBox("Wrap", &form));
      c->setGeometry(10, 10 + row * 68, 120, 24);
      captions << c;
    }
    auto* frame = new QGroupBox("Velocity", &form);
    frame->setGeometry(150, 300, 140, 100);
    auto* inFrame = new QRadioButton("ft/s", frame);
    inFrame->setGeometry(10, 50, 100, 24);
    captions << frame << inFrame;
    for (QWidget* c : captions) c->setEnabled(false);

    PaintFormGradient(form, base, 0);
    // The bands are read back from the texture of the form's Window brush, and each caption's
    // centre, mapped into form coordinates, picks the pixel drawn behind it.
    const QImage bands = form.palette().brush(QPalette::Window).texture().toImage();
    for (QWidget* c : captions) {
      const QPoint at = c->mapTo(&form, c->rect().center());
      const QColor behind = bands.pixelColor(at);
      const QColor text = c->palette().color(QPalette::Disabled, QPalette::WindowText);
      EXPECT_GE(ContrastRatio(text, behind), 3.0) << c->metaObject()->className() << " at " << at.y();
      // Radio buttons and check boxes may draw their text with ButtonText, so the disabled
      // ButtonText must equal the disabled WindowText checked just above.
      EXPECT_EQ(c->palette().color(QPalette::Disabled, QPalette::ButtonText), text);
    }
  }
}

// The panel is moved into the dark bands and disabled only after PaintFormGradient has run, so
// this passes only if the disabled colour suits the caption's new place, not the light band it sat
// on when the form was painted.
TEST(DisabledCaptions, CaptionMovedAndDisabledAfterThePaintReadsAtItsNewPlace) {
  QWidget form;
  form.resize(300, 420);
  auto* panel = new QWidget(&form);
  panel->setGeometry(0, 0, 300, 60);
  auto* option = new QRadioButton("Wrap", panel);
  option->setGeometry(10, 10, 120, 24);
  PaintFormGradient(form, QColor(240, 240, 240), 0);
  panel->move(0, 350);  // into the dark bands
  panel->setEnabled(false);
  const QImage bands = form.palette().brush(QPalette::Window).texture().toImage();
  const QColor behind = bands.pixelColor(option->mapTo(&form, option->rect().center()));
  EXPECT_GE(ContrastRatio(option->palette().color(QPalette::Disabled, QPalette::WindowText), behind), 3.0);
}

// For seven grey levels from white to black, DisabledTextOn must give at least 3:1 against the
// grey yet stay below the better of black or white, so disabled text still looks weaker than full
// text.
TEST(DisabledCaptions, DisabledGreyIsWeakerThanFullText) {
  for (int level : {255, 230, 180, 128, 90, 40, 0}) {
    const QColor bg(level, level, level);
    const QColor text = DisabledTextOn(bg);
    SCOPED_TRACE(level);
    EXPECT_GE(ContrastRatio(text, bg), 3.0);
    EXPECT_LT(ContrastRatio(text, bg), std::max(ContrastRatio(Qt::black, bg), ContrastRatio(Qt::white, bg)));
  }
}

}  // namespace
}  // namespace zurozi
