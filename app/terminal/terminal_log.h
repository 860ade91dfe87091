// The program-wide log: coloured messages, remarks and byte replies appended
// to the terminal's log pane.
//
// Every print appends to the end of the pane's document; nothing is ever
// rebuilt, so the cost of a print does not grow with the length of the log.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QPlainTextEdit;
class QPoint;

// Colour indices every caller of TerminalPrint uses.
inline constexpr uint8_t kColourBlack = 0;   // replies of a serial reader
inline constexpr uint8_t kColourGrey = 1;    // trace text, PC/SC replies
inline constexpr uint8_t kColourBlue = 2;    // response times, success headings
inline constexpr uint8_t kColourRed = 3;     // errors and warnings
inline constexpr uint8_t kColourGreen = 4;   // remarks
inline constexpr uint8_t kColourNavy = 5;    // status byte, text column of a byte display
inline constexpr uint8_t kColourSent = 6;    // lines sent to the reader ("Show Sent Lines")
inline constexpr uint8_t kColourNone = 255;  // appends nothing

// The colour of an index; any other index than the seven above is black.
QColor LogColour(uint8_t index);
// Tahoma 8 point, or the nearest the system has.
QFont LogFont();

// No status byte: the reply has none, or the connection does not carry one.
inline constexpr uint8_t kNoStatusByte = 255;

class TerminalLog {
 public:
  // While a batch lives, the messages printed reach the pane's layout as one
  // change, and the pane scrolls to the end once, when the batch ends,
  // instead of after every message. A batch in which nothing is printed
  // leaves the pane untouched.
  class Batch {
   public:
    explicit Batch(TerminalLog& log) : m_log(log) { m_log.m_inBatch = true; }
    ~Batch() { m_log.EndBatch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    TerminalLog& m_log;
  };

  explicit TerminalLog(QPlainTextEdit& pane);

  // Remark of the last parsed command line, printed ahead of the next message.
  void SetPendingRemark(std::string remark) { m_pendingRemark = std::move(remark); }
  const std::string& PendingRemark() const { return m_pendingRemark; }

  // Appends one message as a line of its own: the pending remark, then the
  // text, or with `asBytes` the byte display of `length` bytes (the status
  // byte, when not kNoStatusByte, chooses its mode). Nothing happens for an
  // empty text of length 0, and a pending remark stays pending then.
  // A non-empty `toolTip` explains the text (or bytes) when the mouse rests
  // on them.
  void Print(const uint8_t* text, int length, bool asBytes, uint8_t colour, uint8_t statusByte,
             const QString& toolTip = {});
  // With time stamps on, every message begins with the local time of day
  // ("hh:mm:ss.zzz ") in grey.
  void SetTimeStamps(bool on) { m_timeStamps = on; }
  // The explanation of the text at a point of the pane's viewport; empty
  // where there is none.
  QString ToolTipAt(const QPoint& viewportPosition) const;
  // Empties the pane.
  void Clear();
  // The pane's text, lines separated by "\n".
  QString PlainText() const;

 private:
  void AppendRun(const QString& text, uint8_t colour, bool endParagraph, const QString& toolTip = {});
  QTextCursor EndOfLog() const;
  void EndLine();
  void InsertText(const QString& text, const QTextCharFormat& format);
  QString TimeStamp() const;
  void OpenBatchEdit();
  void EndBatch();
  void ShowEnd();

  QPlainTextEdit& m_pane;
  std::string m_pendingRemark;
  bool m_paragraphEnded = false;  // the next run starts a new line
  bool m_timeStamps = false;
  bool m_inBatch = false;
  // The edit of the batch, opened by its first message.
  std::optional<QTextCursor> m_batchEdit;
};
