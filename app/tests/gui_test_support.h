// Helpers shared by the GUI tests: message boxes that record instead of
// blocking, the program's windows built in-process, and readers of the
// terminal's log with its colours.
#pragma once

#include <QColor>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/message_boxes.h"

class CMainFrame;
class CReaderConfigApp;
class CReaderConfigView;
class CDialogTerminal;
class CSerialTools;
class QPlainTextEdit;

namespace guitest {

// Records every box; questions get the prepared answer.
class RecordingMessageBoxes final : public MessageBoxes {
 public:
  RecordingMessageBoxes() { ReplaceMessageBoxes(this); }
  ~RecordingMessageBoxes() override { ReplaceMessageBoxes(nullptr); }

  void Error(const QString& text) override { errors << text; }
  void ErrorWithCaption(const QString& caption, const QString& text) override { errors << caption + ": " + text; }
  void Message(const QString& caption, const QString& text) override { messages << caption + ": " + text; }
  bool AskYesNo(const QString& caption, const QString& text) override {
    questions << caption + ": " + text;
    return answer;
  }

  QStringList errors;
  QStringList messages;
  QStringList questions;
  bool answer = false;
};

// One run of text in one colour.
struct LogRun {
  QString text;
  QColor colour;
};
using LogLine = std::vector<LogRun>;

std::vector<LogLine> LogLines(const QPlainTextEdit& pane);
// The line's runs joined.
QString LineText(const LogLine& line);
// The colour of the first run of the first line that contains `text`;
// invalid when no line does.
QColor ColourOf(const QPlainTextEdit& pane, const QString& text);

inline const QColor kBlack(0, 0, 0);
inline const QColor kGrey(128, 128, 128);
inline const QColor kBlue(0, 0, 255);
inline const QColor kRed(255, 0, 0);
inline const QColor kGreen(0, 128, 0);
inline const QColor kNavy(0, 0, 128);

// The program as main() builds it, with its device list filled from
// `ports` and its macro file read from a fresh working directory.
class ProgramUnderTest {
 public:
  explicit ProgramUnderTest(const std::vector<std::string>& ports, const QString& macroFileText = {});
  ~ProgramUnderTest();

  CReaderConfigApp& App() const { return *m_app; }
  CMainFrame& Frame() const;
  CReaderConfigView& View() const;
  CDialogTerminal& Terminal() const;
  CSerialTools& SerialTools() const;
  QPlainTextEdit& LogPane() const;

  // Ends the program and starts it again in the same working and
  // configuration folders, as a user who quits and starts it again.
  void Restart();
  // Chooses the device-list entry with this text.
  void SelectDevice(const QString& name) const;
  // F5, as the user presses it.
  void ToggleConnection() const;
  bool ReaderOpen() const;
  QStringList TabTexts() const;
  // Types a line into the terminal's command field and presses Enter.
  void SendLine(const QString& line) const;
  QString WorkingDirectory() const { return m_directory.path(); }
  // The program's per-user configuration folder ($XDG_CONFIG_HOME) while it
  // runs: "config" in the working directory.
  QString ConfigHome() const { return m_directory.filePath(QStringLiteral("config")); }

  RecordingMessageBoxes boxes;

 private:
  QTemporaryDir m_directory;
  QString m_previousDirectory;
  std::optional<QString> m_previousConfigHome;
  std::unique_ptr<CReaderConfigApp> m_app;
};

}  // namespace guitest
