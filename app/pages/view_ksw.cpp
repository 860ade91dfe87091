/*
 * Lets the user program a KSW temperature logger, start and stop it, and plot what it recorded.
 * The shared KswLogger carries the settings between page and card: starting copies the page's
 * fields into it before logging begins, and a successful retrieval brings its values back to the
 * page. Starting, stopping and retrieving first select the card and give up with a message if that
 * fails. Samples go as text lines to the terminal and to a diagram window that the page owns. The
 * buttons follow the open reader's ISO 15693 support.
 */
#include "pages/view_ksw.h"

#include <readerlib/reader.h>

#include <QRegularExpressionValidator>
#include <array>
#include <ctime>

#include "connection/connection_manager.h"
#include "core/cards/ksw_logger_model.h"
#include "connection/page_table.h"
#include "pages/focus_loss.h"
#include "pages/ksw_diagram.h"
#include "pages/page_exchange.h"
#include "shell/message_boxes.h"
#include "shell/reader_config_app.h"
#include "shell/reader_config_view.h"
#include "shell/wait_cursor.h"
#include "terminal/dialog_terminal.h"
#include "settings/page_section.h"
#include "ui_view_ksw.h"

namespace {

using settings::EntryKind;

constexpr std::string_view kSectionName = "KSW";

// Each row joins the kind of control, the key in the settings and a control name. WriteSettings
// and LoadSettings share the table, so a changed key no longer finds the values stored under the
// old one.
constexpr std::array<settings::SectionEntry, 5> kSection = {{
    {EntryKind::Text, "LowTemp", "lowTemp"},
    {EntryKind::Text, "HighTemp", "highTemp"},
    {EntryKind::Text, "Periode", "period"},
    {EntryKind::Choice, "LogMode", "logMode"},
    {EntryKind::Text, "Standby", "standby"},
}};

using cards::ksw::LogMode;

CReaderConfigApp& App() { return CReaderConfigApp::Instance(); }
KswLogger& Logger() { return TheKswLogger(); }
void Print(const char* text, uint8_t colour) { App().MainView()->Terminal().TerminalPrint(text, colour); }

void ReportNoCard() { Print("Can not select card!", kColourError); }
void ReportOutOfField(const char* failure) {
  Print(failure, kColourError);
  Print("Be sure the card is in the field!", kColourError);
}

// The lower limit drops every character that cannot be part of a number;
// the upper limit turns each into "0".
QString WithoutForeignCharacters(const QString& text, bool replaceWithZero) {
  // With the input "2x5" the lower limit becomes "25" and the upper limit "205".
  QString cleaned;
  for (const QChar c : text) {
    if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-')) {
      cleaned += c;
    } else if (replaceWithZero) {
      cleaned += QLatin1Char('0');
    }
  }
  return cleaned;
}

QString OneDecimal(double value) { return QString::asprintf("%.1f", value); }

// Cleans the field while the user types and gives it one decimal when it loses focus. Text that is
// no number, such as "1-2", converts to zero and ends as "0.0".
void KeepCleaned(QLineEdit* field, bool replaceWithZero) {
  QObject::connect(field, &QLineEdit::textEdited, field, [field, replaceWithZero](const QString& text) {
    const QString cleaned = WithoutForeignCharacters(text, replaceWithZero);
    // setText does not emit textEdited, so this handler does not call itself. Unchanged text is
    // left alone because setText would move the cursor to the end.
    if (cleaned != text) field->setText(cleaned);
  });
  WhenFocusLeaves(field, [field] { field->setText(OneDecimal(field->text().toDouble())); });
}

}  // namespace

CViewKSW::CViewKSW(QWidget* parent) : CViewBase(pages::kKsw, true, parent), m_ui(std::make_unique<Ui::CViewKSW>()) {
  m_ui->setupUi(this);
  // Period and standby are counts of ticks: digits only.
  const QRegularExpression digits(QStringLiteral("[0-9]*"));
  m_ui->period->setValidator(new QRegularExpressionValidator(digits, m_ui->period));
  m_ui->standby->setValidator(new QRegularExpressionValidator(digits, m_ui->standby));
  m_diagram = std::make_unique<CKSWDiagram>();
  connect(m_diagram.get(), &CKSWDiagram::SaveFailed, this, [](const QString& text) { Boxes().Error(text); });
  CleanLimitFields();
  ConnectControls();
  SetDefaults();
}

// Defaulted here, where the Ui class and CKSWDiagram are complete; the header only declares them,
// and unique_ptr needs the full types to delete them.
CViewKSW::~CViewKSW() = default;

void CViewKSW::SetDefaults() {
  m_ui->lowTemp->setText(QStringLiteral("20.0"));
  m_ui->highTemp->setText(QStringLiteral("30.0"));
  m_ui->period->setText(QStringLiteral("1"));
  m_ui->standby->setText(QStringLiteral("0"));
  m_ui->logModeAllValues->setChecked(true);
}

void CViewKSW::WriteSettings(settings::SettingsWriter& writer) const {
  settings::WritePageSection(writer, kSectionName, kSection, *this);
}

void CViewKSW::LoadSettings(const settings::SettingsSection& section) {
  settings::LoadPageSection(section, kSection, *this);
}

void CViewKSW::CleanLimitFields() {
  KeepCleaned(m_ui->lowTemp, false);
  KeepCleaned(m_ui->highTemp, true);
}

void CViewKSW::ConnectControls() {
  connect(m_ui->showHideDiagram, &QAbstractButton::clicked, this,
          [this] { m_diagram->setVisible(!m_diagram->isVisible()); });
  connect(m_ui->startLogging, &QAbstractButton::clicked, this, &CViewKSW::StartLogging);
  connect(m_ui->stopLogging, &QAbstractButton::clicked, this, &CViewKSW::StopLogging);
  connect(m_ui->retrieveData, &QAbstractButton::clicked, this, &CViewKSW::RetrieveData);
  const std::pair<QAbstractButton*, LogMode> modes[] = {{m_ui->logModeAllValues, LogMode::kAllValues},
                                                        {m_ui->logModeOutOfLimit, LogMode::kOutOfLimits},
                                                        {m_ui->logModeExtremum, LogMode::kExtremumOutOfLimits}};
  // clicked is emitted for the user's clicks but not for setChecked, so SetDefaults and
  // ShowLoggerOnPage do not reach the logger this way. CopyPageIntoLogger makes up for that before
  // logging starts.
  for (const auto& [button, mode] : modes) {
    connect(button, &QAbstractButton::clicked, this, [mode] { Logger().SetMode(mode); });
  }
}

void CViewKSW::UpdateControls() {
  // The three buttons go off first, so the early return below leaves none of them usable without
  // an open reader.
  for (QWidget* button : {m_ui->startLogging, m_ui->stopLogging, m_ui->retrieveData}) button->setEnabled(false);
  const ConnectionState& state = App().Connection().State();
  if (!state.SerialReaderOpen()) {
    SetHasSettingsToApply(false);
    // Without a reader, samples from the earlier connection are taken off the diagram too.
    m_diagram->ClearPoints();
    m_diagram->Repaint();
    return;
  }
  const bool iso15693 = ReaderSupportsCommand(state.reader, "use iso15693");
  for (QWidget* button : {m_ui->startLogging, m_ui->stopLogging, m_ui->retrieveData}) button->setEnabled(iso15693);
}

// Const because it changes the shared logger and not the page. Empty or overlong whole numbers
// convert to 0 and are passed on without a message.
void CViewKSW::CopyPageIntoLogger() const {
  KswLogger& logger = Logger();
  // The checked button counts, also when settings or defaults checked it.
  if (m_ui->logModeOutOfLimit->isChecked()) {
    logger.SetMode(LogMode::kOutOfLimits);
  } else if (m_ui->logModeExtremum->isChecked()) {
    logger.SetMode(LogMode::kExtremumOutOfLimits);
  } else {
    logger.SetMode(LogMode::kAllValues);
  }
  logger.SetPeriod(m_ui->period->text().toInt());
  logger.SetLowerLimit(m_ui->lowTemp->text().toFloat());
  logger.SetUpperLimit(m_ui->highTemp->text().toFloat());
  logger.SetStandby(m_ui->standby->text().toUInt());
}

void CViewKSW::ShowLoggerOnPage() {
  const KswLogger& logger = Logger();
  switch (logger.Mode()) {
    case LogMode::kOutOfLimits:
      m_ui->logModeOutOfLimit->setChecked(true);
      break;
    case LogMode::kExtremumOutOfLimits:
      m_ui->logModeExtremum->setChecked(true);
      break;
    default:
      m_ui->logModeAllValues->setChecked(true);
  }
  m_ui->period->setText(QString::number(logger.Period()));
  m_ui->lowTemp->setText(OneDecimal(logger.LowerLimit()));
  m_ui->highTemp->setText(OneDecimal(logger.UpperLimit()));
  m_ui->standby->setText(QString::number(logger.Standby()));
}

void CViewKSW::StartLogging() {
  const WaitCursor wait;
  KswLogger& logger = Logger();
  // A failed select returns before the page is copied, so the logger's settings then stay as they
  // were.
  if (!logger.SelectCard()) return ReportNoCard();
  CopyPageIntoLogger();
  if (logger.StartLogging(std::time(nullptr))) {
    Print("Logger On", kColourSuccess);
  } else {
    Print("Can not activate logging!", kColourError);
  }
}

void CViewKSW::StopLogging() {
  const WaitCursor wait;
  const KswLogger& logger = Logger();
  if (!logger.SelectCard()) return ReportNoCard();
  if (logger.StopLogging()) {
    Print("Logger Off", kColourSuccess);
  } else {
    ReportOutOfField("Can not deactivate logging!");
  }
}

void CViewKSW::RetrieveData() {
  const WaitCursor wait;
  KswLogger& logger = Logger();
  if (!logger.SelectCard()) return ReportNoCard();
  // Cleared only after the select succeeded: with no card the earlier curve stays, while a failed
  // retrieval below leaves the diagram empty.
  m_diagram->ClearPoints();
  const auto log = logger.Retrieve();
  if (!log) {
    m_diagram->Repaint();
    return ReportOutOfField("Can not get temperature values or no values available!");
  }
  // The logger's settings replace what the user had entered on the page, so fields and samples
  // shown belong together.
  ShowLoggerOnPage();
  m_diagram->SetLimits(log->lowerLimit, log->upperLimit);
  for (const cards::ksw::Sample& sample : log->samples) {
    const std::string line = cards::ksw::SampleLine(sample);
    Print(line.c_str(), kColourReply);
    // The diagram takes the same text line as the terminal, so a change to SampleLine's format
    // affects both.
    m_diagram->AddLine(QString::fromStdString(line));
  }
  m_diagram->Repaint();
}
