// The fixture the card-page tests share: a simulated reader opened by hand
// (known rate and protocol, no detection), the program around it, and
// access to one page's controls and to what the reader received.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "gui_test_support.h"
#include "shell/reader_config_view.h"
#include "terminal/dialog_terminal.h"
#include "sim_process.h"

namespace guitest {

class PageFixture {
 public:
  // Opens with rate and protocol detection instead of by hand.
  static constexpr const char* kDetect = "detect";

  // Starts the simulator with `simArguments`, the program with its port,
  // and opens the reader manually at 9600 baud in `protocol` ("ascii" or
  // "binary", which the simulated reader then speaks too; or kDetect); the
  // reader's history is emptied. False with a
  // message in the failure text when the reader did not open.
  bool Open(std::vector<std::string> simArguments, const std::string& protocol);
  // Ends program and simulator.
  void Close();

  ProgramUnderTest& Program() const { return *m_program; }
  simtest::SimProcess& Sim() const { return *m_sim; }
  const QString& Failure() const { return m_failure; }

  // Makes the tab with this text the current one and gives its page.
  // The page's controls are what Field, Combo and Button find from then on.
  template <typename Page>
  Page& ShowPage(const QString& tab) {
    SelectTab(tab);
    auto* page = m_program->View().findChild<Page*>();
    m_page = page;
    return *page;
  }

  // A control of the shown page by its object name.
  template <typename Widget>
  Widget* Find(const char* name) const {
    return m_page->findChild<Widget*>(QLatin1String(name));
  }
  QLineEdit* Field(const char* name) const { return Find<QLineEdit>(name); }
  QComboBox* Combo(const char* name) const { return Find<QComboBox>(name); }
  QAbstractButton* Button(const char* name) const { return Find<QAbstractButton>(name); }

  // Every wire command the reader received since the last call.
  QStringList History() const;
  // Waits until the reader has received `count` more commands and gives them.
  QStringList Received(int count) const;
  // Waits until the terminal log has a line equal to `text`.
  bool WaitForLogLine(const QString& text) const;
  bool LogHasLine(const QString& text) const;
  // Waits until some line of the terminal log contains `text`.
  bool WaitForLogText(const QString& text) const;
  // Gives a field the focus and takes it away again, as leaving it does.
  void LeaveField(QWidget* field) const;
  // Types `text` into the named field (a line edit or an editable list),
  // leaves it and gives what the field then shows.
  QString TypeAndLeave(const char* name, const QString& text) const;

 private:
  void SelectTab(const QString& tab) const;

  std::unique_ptr<simtest::SimProcess> m_sim;
  std::unique_ptr<ProgramUnderTest> m_program;
  QString m_failure;
  QWidget* m_page = nullptr;
};

}  // namespace guitest
