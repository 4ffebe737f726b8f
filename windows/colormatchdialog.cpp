// The colour-matching dialog.
#include "windows/colormatchdialog.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "imaging/colormanagement.h"
#include "platform/messageservice.h"
#include "windows/widgethelpers.h"

namespace {

// Each entry carries the profile itself as item data, and setup() reads that data rather than the
// visible text. The "(none)" entry therefore carries an empty string, so choosing it comes back as
// an empty profile whatever the translation says.
QComboBox *profileBox(const QString &current, bool allowNone, const QString &name, QWidget *parent) {
  auto *box = new QComboBox(parent);
  box->setObjectName(name);
  if (allowNone) box->addItem(QObject::tr("(none)"), QString());
  for (const QString &profile : ListColorProfiles()) box->addItem(profile, profile);
  // A current profile missing from the list gets an entry of its own. With A and B listed and C
  // current, the box holds A, B, C and selects C; without this the first entry would be selected
  // and setup() would return that instead.
  if (!current.isEmpty() && box->findData(current) < 0) box->addItem(current, current);
  // findData gives -1 when nothing matches, as for an empty profile in a box without "(none)"; max
  // turns that into the first entry.
  box->setCurrentIndex(std::max(0, box->findData(current)));
  return box;
}

// The row order is free to change, because the intent constant travels as item data. A value that
// matches no row selects the first, perceptual.
QComboBox *intentBox(int current, const QString &name, QWidget *parent) {
  auto *box = new QComboBox(parent);
  box->setObjectName(name);
  box->addItem(QObject::tr("Picture (perceptual)"), kIntentPerceptual);
  box->addItem(QObject::tr("Proof (relative colorimetric)"), kIntentRelativeColorimetric);
  box->addItem(QObject::tr("Graphics (saturation)"), kIntentSaturation);
  box->addItem(QObject::tr("Match (absolute colorimetric)"), kIntentAbsoluteColorimetric);
  box->setCurrentIndex(std::max(0, box->findData(current)));
  return box;
}

}  // namespace

CColorMatchDialog::CColorMatchDialog(const ColorMatchSetup &setup, QWidget *parent) : QDialog(parent), m_setup(setup) {
  setWindowTitle(tr("Colour Management"));
  m_enable = new QCheckBox(tr("&Enable colour management"), this);
  m_enable->setObjectName(QStringLiteral("enableIcm"));
  // The setting is stored as "disabled" but shown as "enabled", so it is inverted here and again
  // in setup().
  m_enable->setChecked(!setup.disableIcm);
  m_monitor = profileBox(setup.monitorProfile, false, QStringLiteral("monitorProfile"), this);
  m_printer = profileBox(setup.printerProfile, true, QStringLiteral("printerProfile"), this);
  m_proof = new QCheckBox(tr("&Proof pictures for the printer"), this);
  m_proof->setObjectName(QStringLiteral("proofing"));
  m_proof->setChecked(setup.enableProofing);
  m_target = profileBox(setup.targetProfile, true, QStringLiteral("targetProfile"), this);
  m_renderIntent = intentBox(setup.renderIntent, QStringLiteral("renderIntent"), this);
  m_proofIntent = intentBox(setup.proofingIntent, QStringLiteral("proofingIntent"), this);

  auto *form = new QFormLayout;
  form->addRow(tr("Monitor:"), PlainTextLabel(setup.displayName.isEmpty() ? tr("(unknown)") : setup.displayName, this));
  form->addRow(tr("&Monitor profile:"), m_monitor);
  form->addRow(tr("Printer:"), PlainTextLabel(setup.printerName.isEmpty() ? tr("(none)") : setup.printerName, this));
  form->addRow(tr("P&rinter profile:"), m_printer);
  form->addRow(tr("&Rendering intent:"), m_renderIntent);
  form->addRow(m_proof);
  form->addRow(tr("&Target profile:"), m_target);
  form->addRow(tr("Proofing &intent:"), m_proofIntent);

  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Apply triggers neither accepted nor rejected, so its click is connected directly. It sends the
  // current choices and leaves the dialog open.
  connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { emit applied(this->setup()); });
  connect(m_enable, &QCheckBox::toggled, this, &CColorMatchDialog::updateEnabled);
  connect(m_proof, &QCheckBox::toggled, this, &CColorMatchDialog::updateEnabled);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(m_enable);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // The check boxes got their initial state before toggled was connected, so the first enabling
  // has to be done by hand.
  updateEnabled();
}

// The target profile and proofing intent need both check boxes ticked. With proofing ticked but
// management off they are greyed, yet the tick stays, so turning management on again brings them
// back.
void CColorMatchDialog::updateEnabled() {
  const bool on = m_enable->isChecked();
  for (QWidget *w : {static_cast<QWidget *>(m_monitor), static_cast<QWidget *>(m_printer),
                     static_cast<QWidget *>(m_renderIntent), static_cast<QWidget *>(m_proof)})
    w->setEnabled(on);
  m_target->setEnabled(on && m_proof->isChecked());
  m_proofIntent->setEnabled(on && m_proof->isChecked());
}

ColorMatchSetup CColorMatchDialog::setup() const {
  // Starting from the setup passed in keeps the fields that have no control here, such as the
  // display and printer names. Greyed controls are read too, so their choices are not lost.
  ColorMatchSetup s = m_setup;
  s.disableIcm = !m_enable->isChecked();
  s.enableProofing = m_proof->isChecked();
  s.monitorProfile = m_monitor->currentData().toString();
  s.printerProfile = m_printer->currentData().toString();
  s.targetProfile = m_target->currentData().toString();
  s.renderIntent = m_renderIntent->currentData().toInt();
  s.proofingIntent = m_proofIntent->currentData().toInt();
  return s;
}

std::optional<ColorMatchSetup> RunColorMatchDialog(QWidget *parent, const ColorMatchSetup &setup,
                                                   const std::function<void(const ColorMatchSetup &)> &apply) {
  CColorMatchDialog dialog(setup, parent);
  // The connection ends with the dialog, which lives on the stack, so apply is not called after
  // this function returns.
  if (apply) QObject::connect(&dialog, &CColorMatchDialog::applied, apply);
  // Cancelling returns nothing even if Apply was clicked before; apply has already received those
  // choices.
  if (MessageService::runModal(dialog) != QDialog::Accepted) return std::nullopt;
  return dialog.setup();
}

void RepaintWindows(QWidget *window) {
  if (window) {
    window->update();
  } else if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
    for (QWidget *w : QApplication::topLevelWidgets()) w->update();
  }
}
