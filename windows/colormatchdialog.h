// The colour-matching dialog: colour matching on or off, the monitor's and the printer's
// profiles, proofing for the printer with its target profile, and the two rendering intents.
// OK and Apply hand the choices back; Cancel leaves everything as it was. The colour-management
// settings (imaging/icminfo.h) reach it through the dialog the program installs at start-up.
#pragma once

#include <QtWidgets/QDialog>
#include <functional>
#include <optional>

#include "imaging/icminfo.h"

class QCheckBox;
class QComboBox;

class CColorMatchDialog : public QDialog {
  Q_OBJECT

 public:
  CColorMatchDialog(const ColorMatchSetup &setup, QWidget *parent = nullptr);
  // The choices as they stand in the dialog.
  ColorMatchSetup setup() const;

 signals:
  void applied(const ColorMatchSetup &setup);

 private:
  void updateEnabled();

  ColorMatchSetup m_setup;
  QCheckBox *m_enable;
  QComboBox *m_monitor;
  QComboBox *m_printer;
  QCheckBox *m_proof;
  QComboBox *m_target;
  QComboBox *m_renderIntent;
  QComboBox *m_proofIntent;
};

// Runs the dialog modally through the message service; apply is called on each Apply. The choices
// confirmed with OK, or nothing when the user cancelled.
std::optional<ColorMatchSetup> RunColorMatchDialog(QWidget *parent, const ColorMatchSetup &setup,
                                                   const std::function<void(const ColorMatchSetup &)> &apply);
// Repaints a window whose colours changed, or every top-level window when none is named.
void RepaintWindows(QWidget *window);
