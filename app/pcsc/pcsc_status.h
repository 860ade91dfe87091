// The PC/SC state window ("PC/SC State"): twice a second, while a PC/SC
// reader is open, whether a card is present and the card's ATR; Parse hands
// the ATR to the ATR parser.
//
// The card is polled on a worker thread: a reader or a pcscd that hangs in
// a status query or a reconnect cannot freeze the program. The next poll is
// armed only when the previous one has finished, so polls never overlap.
#pragma once

#include <QFutureWatcher>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/pcsc/pcsc_channel.h"

struct ConnectionState;

namespace Ui {
class CPCSCStatus;
}

class CPCSCStatus : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPollPeriodMs = 500;

  CPCSCStatus(pcsc::PcscChannel& channel, QWidget* parent);
  ~CPCSCStatus() override;

  // After every open or close: polls while a PC/SC reader is open, shows
  // "N/A" otherwise.
  void UpdateForConnection(const ConnectionState& state);
  // Stops polling and waits for a poll under way (before the channel
  // closes).
  void StopPolling();

  // The ATR parser: takes the ATR without blanks, parses it and shows its
  // window. Parse is enabled once a parser is attached.
  void SetAtrParser(std::function<void(const QString& atr)> parse);

  QString StatusText() const;
  QString AtrText() const;

 signals:
  // A poll's result is on show.
  void polled();

 private:
  void StartPoll();
  void ShowPoll();
  void Parse();

  std::unique_ptr<Ui::CPCSCStatus> m_ui;
  pcsc::PcscChannel& m_channel;
  QTimer m_timer;
  QFutureWatcher<pcsc::CardPoll> m_poll;
  bool m_polling = false;
  std::function<void(const QString&)> m_parse;
};
