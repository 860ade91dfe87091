// The bench of the card-page tests: a simulated reader with one card, the
// program opened on it, and readers of what the reader received and what
// the terminal shows.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "gui_test_support.h"
#include "shell/reader_config_view.h"
#include "sim_process.h"
#include "terminal/dialog_terminal.h"

namespace guitest {

class PageBench {
 public:
  static constexpr int kReplyWaitMs = 5000;

  // Starts the simulator with `readerSpec` (auto start off) and the
  // simulator options `card`, then opens the reader in the program.
  bool Open(const std::string& readerSpec, const std::vector<std::string>& card) {
    m_program.reset();
    std::vector<std::string> arguments{"--reader", readerSpec + ",auto-start=off"};
    arguments.insert(arguments.end(), card.begin(), card.end());
    m_sim = std::make_unique<simtest::SimProcess>(arguments);
    m_program = std::make_unique<ProgramUnderTest>(std::vector<std::string>{m_sim->port()});
    m_program->ToggleConnection();
    History();
    return m_program->ReaderOpen();
  }

  void Close() {
    m_program.reset();
    m_sim.reset();
  }

  ProgramUnderTest& Program() const { return *m_program; }
  simtest::SimProcess& Sim() const { return *m_sim; }
  std::string Control(const std::string& command) const { return m_sim->control(command); }

  template <typename Page>
  Page& PageOf() const {
    return *m_program->View().findChild<Page*>();
  }
  template <typename Widget>
  Widget* Child(QWidget& page, const char* name) const {
    return page.findChild<Widget*>(QLatin1String(name));
  }

  // Every wire command the reader received since the last call.
  QStringList History() const {
    return QString::fromStdString(m_sim->control("reader history")).split(' ', Qt::SkipEmptyParts);
  }
  // Waits until the reader has received `count` more commands and gives them.
  QStringList Received(int count) const {
    QStringList received;
    [&] {
      QTRY_VERIFY2_WITH_TIMEOUT((received += History()).size() >= count, qPrintable(received.join(' ')), kReplyWaitMs);
    }();
    return received;
  }

  QString LogText() const { return m_program->Terminal().LogText(); }
  QStringList LogLines() const { return m_program->Terminal().LogText().split(QLatin1Char('\n')); }
  bool LogHasLine(const QString& text) const { return LogLines().contains(text); }
  QColor ColourOf(const QString& text) const { return guitest::ColourOf(m_program->LogPane(), text); }
  void ClearLog() const { m_program->Terminal().ClearView(); }

 private:
  std::unique_ptr<simtest::SimProcess> m_sim;
  std::unique_ptr<ProgramUnderTest> m_program;
};

}  // namespace guitest
