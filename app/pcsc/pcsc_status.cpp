/*
 * Runs a loop of timer, worker and result: the timeout starts one card query in a worker thread,
 * and its finished signal shows the result and starts the timer again. The m_polling flag decides
 * whether the loop goes on. The worker holds only a pointer to the channel, so the channel must
 * outlive it.
 */
#include "pcsc/pcsc_status.h"

#include <QtConcurrent/QtConcurrentRun>

#include "connection/connection_state.h"
#include "ui_pcsc_status.h"

CPCSCStatus::CPCSCStatus(pcsc::PcscChannel& channel, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_ui(std::make_unique<Ui::CPCSCStatus>()), m_channel(channel) {
  m_ui->setupUi(this);
  m_ui->parseButton->setEnabled(false);
  m_timer.setSingleShot(true);
  m_timer.setInterval(kPollPeriodMs);
  connect(&m_timer, &QTimer::timeout, this, &CPCSCStatus::StartPoll);
  connect(&m_poll, &QFutureWatcher<pcsc::CardPoll>::finished, this, &CPCSCStatus::ShowPoll);
  connect(m_ui->parseButton, &QPushButton::clicked, this, &CPCSCStatus::Parse);
}

CPCSCStatus::~CPCSCStatus() { StopPolling(); }

void CPCSCStatus::UpdateForConnection(const ConnectionState& state) {
  if (state.readerOpen && state.pcscMode) {
    m_polling = true;
    // With a poll under way the timer stays off, since ShowPoll starts it when the result arrives.
    if (!m_poll.isRunning()) m_timer.start();
    return;
  }
  StopPolling();
  m_ui->statusText->setText(QStringLiteral("N/A"));
  // A reader open outside PC/SC mode leaves the last ATR standing.
  if (!state.readerOpen) m_ui->atrEdit->clear();
}

void CPCSCStatus::StopPolling() {
  m_polling = false;
  m_timer.stop();
  // The finished signal can still arrive after this wait; ShowPoll then ignores it because
  // m_polling is false.
  m_poll.waitForFinished();
}

void CPCSCStatus::SetAtrParser(std::function<void(const QString& atr)> parse) {
  m_parse = std::move(parse);
  // An empty function disables the button again.
  m_ui->parseButton->setEnabled(static_cast<bool>(m_parse));
}

QString CPCSCStatus::StatusText() const { return m_ui->statusText->text(); }

QString CPCSCStatus::AtrText() const { return m_ui->atrEdit->toPlainText(); }

void CPCSCStatus::StartPoll() {
  if (!m_polling) return;
  pcsc::PcscChannel* channel = &m_channel;
  m_poll.setFuture(QtConcurrent::run([channel] { return channel->PollCard(); }));
}

// Any ATR is shown, whatever its first byte: an inverse-convention card
// (3F) has an ATR as much as a direct-convention one.
void CPCSCStatus::ShowPoll() {
  if (!m_polling) return;
  const pcsc::CardPoll poll = m_poll.result();
  m_ui->statusText->setText(QString::fromLatin1(pcsc::CardStateText(poll.state)));
  const QString atr = QString::fromStdString(pcsc::AtrText(poll.atr));
  // Setting the same text again would lose the user's selection twice a second.
  if (atr.compare(AtrText(), Qt::CaseInsensitive) != 0) m_ui->atrEdit->setPlainText(atr);
  m_timer.start();
  emit polled();
}

void CPCSCStatus::Parse() {
  const QString atr = AtrText().remove(QLatin1Char(' '));
  if (!atr.isEmpty() && m_parse) m_parse(atr);
}
