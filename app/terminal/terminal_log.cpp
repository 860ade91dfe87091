#include "terminal/terminal_log.h"

#include <QPlainTextEdit>
#include <QPoint>
#include <QTime>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <array>

#include "controls/latin1_text.h"

namespace {

constexpr std::array<QRgb, 7> kPalette = {
    qRgb(0, 0, 0),        // black
    qRgb(128, 128, 128),  // grey
    qRgb(0, 0, 255),      // blue
    qRgb(255, 0, 0),      // red
    qRgb(0, 128, 0),      // green
    qRgb(0, 0, 128),      // navy
    qRgb(128, 0, 128),    // purple: sent lines
};

// Display modes of a byte reply, chosen by bits 1-2 of the status byte.
enum class ByteMode { Hex = 0, LetterThenHex = 1, Text = 2 };

ByteMode ModeOf(uint8_t statusByte) {
  const int mode = statusByte == kNoStatusByte ? 0 : (statusByte >> 1) & 3;
  return mode == 1 ? ByteMode::LetterThenHex : mode == 2 ? ByteMode::Text : ByteMode::Hex;
}

QString Latin1(const uint8_t* bytes, int length) {
  return QString::fromLatin1(reinterpret_cast<const char*>(bytes), length);
}

QString HexByte(uint8_t byte) { return QStringLiteral("%1 ").arg(byte, 2, 16, QLatin1Char('0')).toUpper(); }

// The text column: every byte as a character, bytes outside 20h-7Fh as ".".
QString TextColumn(const uint8_t* bytes, int length) {
  QString column(QLatin1Char('\''));
  for (int i = 0; i < length; ++i) column += (bytes[i] < 0x20 || bytes[i] >= 0x80) ? QChar('.') : QChar(bytes[i]);
  column += QLatin1Char('\'');
  return column;
}

struct ByteDisplay {
  QString main;
  QString textColumn;  // empty: none
};

ByteDisplay DisplayBytes(const uint8_t* bytes, int length, uint8_t statusByte) {
  ByteDisplay display;
  switch (ModeOf(statusByte)) {
    case ByteMode::Text:
      display.main = Latin1(bytes, length);
      return display;
    case ByteMode::LetterThenHex:
      for (int i = 0; i < length; ++i) {
        display.main += i == 0 ? QString(QChar(bytes[0])) + QLatin1Char(' ') : HexByte(bytes[i]);
      }
      break;
    case ByteMode::Hex:
      for (int i = 0; i < length; ++i) display.main += HexByte(bytes[i]);
      break;
  }
  display.textColumn = TextColumn(bytes, length);
  return display;
}

}  // namespace

QColor LogColour(uint8_t index) { return QColor(index < kPalette.size() ? kPalette[index] : kPalette[0]); }

QFont LogFont() {
  QFont font;
  font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
  font.setPointSize(8);
  return font;
}

TerminalLog::TerminalLog(QPlainTextEdit& pane) : m_pane(pane) {
  m_pane.setReadOnly(true);
  m_pane.setUndoRedoEnabled(false);
  m_pane.setFont(LogFont());
}

void TerminalLog::Print(const uint8_t* text, int length, bool asBytes, uint8_t colour, uint8_t statusByte,
                        const QString& toolTip) {
  if (asBytes ? length <= 0 : (text == nullptr || text[0] == '\0')) return;
  // The message's runs reach the pane's layout as one change. Laid out run by
  // run, a line that wraps would first be the widest line of the log and
  // then shrink, and a shrinking widest line makes the layout measure every
  // line of the log again: each print would cost more than the one before.
  if (m_inBatch) OpenBatchEdit();
  QTextCursor message(m_pane.document());
  message.beginEditBlock();
  if (m_timeStamps) AppendRun(TimeStamp(), kColourGrey, false);
  AppendRun(FromLatin1(m_pendingRemark), kColourGreen, false);
  m_pendingRemark.clear();
  if (!asBytes) {
    AppendRun(QString::fromLatin1(reinterpret_cast<const char*>(text)), colour, true, toolTip);
  } else {
    if (statusByte != kNoStatusByte) AppendRun(HexByte(statusByte), kColourNavy, false);
    const ByteDisplay display = DisplayBytes(text, length, statusByte);
    AppendRun(display.main, colour, display.textColumn.isEmpty(), toolTip);
    if (!display.textColumn.isEmpty()) AppendRun(display.textColumn, kColourNavy, true);
  }
  message.endEditBlock();
  if (!m_inBatch) ShowEnd();
}

// The caret goes to the start of the last line, so the pane shows the end.
void TerminalLog::ShowEnd() {
  QTextCursor caret(m_pane.document()->lastBlock());
  m_pane.setTextCursor(caret);
  m_pane.ensureCursorVisible();
}

void TerminalLog::OpenBatchEdit() {
  if (m_batchEdit) return;
  m_batchEdit.emplace(m_pane.document());
  m_batchEdit->beginEditBlock();
}

void TerminalLog::EndBatch() {
  m_inBatch = false;
  if (!m_batchEdit) return;
  m_batchEdit->endEditBlock();
  m_batchEdit.reset();
  ShowEnd();
}

void TerminalLog::AppendRun(const QString& text, uint8_t colour, bool endParagraph, const QString& toolTip) {
  if (colour == kColourNone) return;
  QTextCharFormat format;
  format.setForeground(LogColour(colour));
  if (!toolTip.isEmpty()) format.setToolTip(toolTip);
  // A line break inside the text starts a new line of the log.
  const QStringList lines = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) EndLine();
    InsertText(lines[i], format);
  }
  if (endParagraph) m_paragraphEnded = true;
}

QTextCursor TerminalLog::EndOfLog() const {
  QTextCursor end(m_pane.document());
  end.movePosition(QTextCursor::End);
  return end;
}

void TerminalLog::EndLine() {
  // A line that ends before anything was written on it is a blank line.
  if (m_paragraphEnded) EndOfLog().insertBlock();
  m_paragraphEnded = true;
}

void TerminalLog::InsertText(const QString& text, const QTextCharFormat& format) {
  if (text.isEmpty()) return;
  QTextCursor end = EndOfLog();
  if (m_paragraphEnded) {
    end.insertBlock();
    m_paragraphEnded = false;
  }
  end.insertText(text, format);
}

void TerminalLog::Clear() {
  m_pane.clear();
  m_paragraphEnded = false;
}

QString TerminalLog::PlainText() const { return m_pane.toPlainText(); }

QString TerminalLog::TimeStamp() const {
  return QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) + QLatin1Char(' ');
}

QString TerminalLog::ToolTipAt(const QPoint& viewportPosition) const {
  // A cursor's format is that of the character before it. The character
  // under the mouse is the one after the nearest cursor position, or the
  // last of its line when the mouse is beyond the line's end.
  const QTextCursor cursor = m_pane.cursorForPosition(viewportPosition);
  if (!cursor.atBlockEnd()) {
    QTextCursor under(cursor);
    under.movePosition(QTextCursor::NextCharacter);
    return under.charFormat().toolTip();
  }
  return cursor.atBlockStart() ? QString() : cursor.charFormat().toolTip();
}
