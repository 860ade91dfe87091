// The terminal log: remarks, colours, byte displays chosen by the status
// byte, and text shown as it is.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include "gui_test_support.h"
#include "terminal/terminal_log.h"

using guitest::LineText;
using guitest::LogLines;

// Checks how a TerminalLog turns messages into coloured runs of text in a QPlainTextEdit. Qt Test
// calls init() before a test function or data row and cleanup() after it, so a pane and its log
// are never carried over between cases. Messages go in through Print(), for plain text by way of
// PrintText(), and the outcome is read back from the pane as lines made of runs. Layout matters to
// the batch test alone, which therefore shows its pane on screen first.
class TerminalLogTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void remarkGoesAheadOfTheNextMessage();
  void emptyPrintKeepsRemarkPending();
  void byteDisplay_data();
  void byteDisplay();
  void textIsShownLiterallyWithLineBreaks();
  void coloursOutsideThePaletteAndNoColour();
  void clearEmptiesThePane();
  void batchIsOneChangeAndScrollsOnceAtItsEnd();
  void emptyBatchLeavesThePaneAlone();

 private:
  // The length passed is 0 although the tests expect the whole string to appear, so text mode
  // relies on the terminating NUL and not on a count.
  void PrintText(const char* text, uint8_t colour) {
    m_log->Print(reinterpret_cast<const uint8_t*>(text), 0, false, colour, kNoStatusByte);
  }

  QPlainTextEdit* m_pane = nullptr;
  TerminalLog* m_log = nullptr;
};

void TerminalLogTest::init() {
  m_pane = new QPlainTextEdit;
  m_log = new TerminalLog(*m_pane);
}

// The log was built on a reference to the pane, so it goes first and the pane outlives it.
void TerminalLogTest::cleanup() {
  delete m_log;
  delete m_pane;
}

// A pending remark shares the line of the message after it but stays a green run of its own. It is
// used up by that message: "next" stands alone on the second line.
void TerminalLogTest::remarkGoesAheadOfTheNextMessage() {
  m_log->SetPendingRemark("(Read UID)");
  PrintText("04A1B2C3", kColourBlack);
  PrintText("next", kColourBlack);
  const auto lines = LogLines(*m_pane);
  QCOMPARE(lines.size(), size_t{2});
  QCOMPARE(lines[0].size(), size_t{2});
  QCOMPARE(lines[0][0].text, QStringLiteral("(Read UID)"));
  QCOMPARE(lines[0][0].colour, guitest::kGreen);
  QCOMPARE(lines[0][1].text, QStringLiteral("04A1B2C3"));
  QCOMPARE(lines[0][1].colour, guitest::kBlack);
  QCOMPARE(LineText(lines[1]), QStringLiteral("next"));
}

// Neither an empty text nor a null pointer with zero bytes counts as a message. Both leave the
// pane empty and the remark waiting, so it still lands in front of "reply".
void TerminalLogTest::emptyPrintKeepsRemarkPending() {
  m_log->SetPendingRemark("(kept)");
  PrintText("", kColourBlack);
  m_log->Print(nullptr, 0, true, kColourBlack, kNoStatusByte);
  QCOMPARE(m_pane->toPlainText(), QString());
  QCOMPARE(m_log->PendingRemark(), std::string("(kept)"));
  PrintText("reply", kColourBlack);
  QCOMPARE(m_pane->toPlainText(), QStringLiteral("(kept)reply"));
}

void TerminalLogTest::byteDisplay_data() {
  QTest::addColumn<int>("statusByte");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QStringList>("runs");  // texts of the runs in order
  QTest::addColumn<QList<QColor>>("colours");
  using C = QList<QColor>;
  // 41 and 7E are printable and appear as A and ~ in the text column; 10 and 90 lie outside
  // printable ASCII and become dots. Without a status byte there is no leading navy run.
  QTest::newRow("no status: hex and text column")
      << int{kNoStatusByte} << QByteArray("\x41\x10\x90\x7E", 4) << QStringList{"41 10 90 7E ", "'A..~'"}
      << C{guitest::kBlack, guitest::kNavy};
  // The first byte keeps its letter in the byte run and the later ones turn to hexadecimal, which
  // gives "L 01 02 " and not "4C 01 02 ".
  QTest::newRow("status 02: letter, then hex")
      << 0x02 << QByteArray("L\x01\x02", 3) << QStringList{"02 ", "L 01 02 ", "'L..'"}
      << C{guitest::kNavy, guitest::kBlack, guitest::kNavy};
  QTest::newRow("status 04: plain text") << 0x04 << QByteArray("Polyvant") << QStringList{"04 ", "Polyvant"}
                                         << C{guitest::kNavy, guitest::kBlack};
  QTest::newRow("status 00: hex") << 0x00 << QByteArray("\x12\x34", 2) << QStringList{"00 ", "12 34 ", "'.4'"}
                                  << C{guitest::kNavy, guitest::kBlack, guitest::kNavy};
  // 0x03 differs from 0x02 in the lowest bit alone, and the first byte is shown as a letter in the
  // same way: "? " and not "3F ".
  QTest::newRow("status 03: error reply, letter") << 0x03 << QByteArray("?") << QStringList{"03 ", "? ", "'?'"}
                                                  << C{guitest::kNavy, guitest::kBlack, guitest::kNavy};
  // 0x06 shifted right by one bit is the 3 in the row's name. Here even a printable first byte is
  // shown in hexadecimal, 41 for A.
  QTest::newRow("status 06: mode 3 shows hex") << 0x06 << QByteArray("A") << QStringList{"06 ", "41 ", "'A'"}
                                               << C{guitest::kNavy, guitest::kBlack, guitest::kNavy};
}

// The message is printed in black, so a navy run can come only from the log's own choice for the
// status byte or the text column. The runs are split into two lists, so that a wrong text and a
// wrong colour fail separately.
void TerminalLogTest::byteDisplay() {
  QFETCH(int, statusByte);
  QFETCH(QByteArray, bytes);
  QFETCH(QStringList, runs);
  QFETCH(QList<QColor>, colours);
  m_log->Print(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<int>(bytes.size()), true, kColourBlack,
               static_cast<uint8_t>(statusByte));
  const auto lines = LogLines(*m_pane);
  QCOMPARE(lines.size(), size_t{1});
  QStringList texts;
  QList<QColor> shownColours;
  for (const guitest::LogRun& run : lines[0]) {
    texts << run.text;
    shownColours << run.colour;
  }
  QCOMPARE(texts, runs);
  QCOMPARE(shownColours, colours);
}

// CR LF makes one line break; were the two characters counted separately, an empty line would
// stand between the texts. The colour carries on past the break.
void TerminalLogTest::textIsShownLiterallyWithLineBreaks() {
  PrintText("a{b}\\c\r\nsecond", kColourRed);
  const auto lines = LogLines(*m_pane);
  QCOMPARE(lines.size(), size_t{2});
  QCOMPARE(LineText(lines[0]), QStringLiteral("a{b}\\c"));
  QCOMPARE(LineText(lines[1]), QStringLiteral("second"));
  QCOMPARE(lines[1][0].colour, guitest::kRed);
}

// An index with no colour of its own falls back to black, while kColourNone suppresses the message
// altogether. Three calls therefore leave two lines, and "after" is the second.
void TerminalLogTest::coloursOutsideThePaletteAndNoColour() {
  PrintText("index 9", 9);
  PrintText("no colour", kColourNone);
  PrintText("after", kColourBlue);
  const auto lines = LogLines(*m_pane);
  QCOMPARE(lines.size(), size_t{2});
  QCOMPARE(lines[0][0].colour, guitest::kBlack);
  QCOMPARE(LineText(lines[1]), QStringLiteral("after"));
  QCOMPARE(lines[1][0].colour, guitest::kBlue);
}

void TerminalLogTest::clearEmptiesThePane() {
  PrintText("one", kColourBlack);
  m_log->Clear();
  QCOMPARE(m_pane->toPlainText(), QString());
  PrintText("two", kColourGrey);
  QCOMPARE(m_pane->toPlainText(), QStringLiteral("two"));
  QCOMPARE(LogLines(*m_pane)[0][0].colour, guitest::kGrey);
}

// The pane is kept small and really shown, because 200 lines must overflow it before the scroll
// bar has anywhere to go.
void TerminalLogTest::batchIsOneChangeAndScrollsOnceAtItsEnd() {
  m_pane->resize(300, 100);
  m_pane->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_pane));
  PrintText("before", kColourBlack);
  // The spy starts after "before" was printed, so that message is not counted.
  QSignalSpy changes(m_pane->document(), &QTextDocument::contentsChange);
  const QScrollBar& scrollBar = *m_pane->verticalScrollBar();
  constexpr int kLines = 200;
  {
    // The inner block sets the moment the batch ends: its destructor publishes the change and
    // scrolls, so the checks inside the braces see the pane as it was before.
    const TerminalLog::Batch batch(*m_log);
    for (int i = 1; i <= kLines; ++i) PrintText(QByteArray::number(i).constData(), kColourBlack);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(scrollBar.value(), 0);
    QCOMPARE(m_pane->textCursor().blockNumber(), 0);
  }
  QCOMPARE(changes.count(), 1);
  QCOMPARE(m_pane->textCursor().block(), m_pane->document()->lastBlock());
  QVERIFY(scrollBar.value() > 0);
  // cursorRect() is in viewport coordinates, so this shows that the last line is really in view
  // and not merely that the scroll bar has moved.
  QVERIFY(m_pane->viewport()->rect().contains(m_pane->cursorRect()));
  const auto lines = LogLines(*m_pane);
  // "before" holds index 0, which makes 201 lines and puts number i at index i.
  QCOMPARE(lines.size(), size_t{kLines + 1});
  for (int i = 1; i <= kLines; ++i) QCOMPARE(LineText(lines[static_cast<size_t>(i)]), QString::number(i));

  // After the batch every message is a change of its own and shows the end.
  PrintText("after", kColourBlack);
  QCOMPARE(changes.count(), 2);
  QCOMPARE(m_pane->textCursor().block(), m_pane->document()->lastBlock());
}

// Moving the cursor to the end, as a batch with messages does, would drop what the user has
// selected. A batch without messages must therefore neither edit the document nor touch the
// cursor.
void TerminalLogTest::emptyBatchLeavesThePaneAlone() {
  PrintText("selected", kColourBlack);
  QTextCursor selection(m_pane->document());
  selection.select(QTextCursor::Document);
  m_pane->setTextCursor(selection);
  QSignalSpy changed(m_pane->document(), &QTextDocument::contentsChanged);
  { const TerminalLog::Batch batch(*m_log); }
  QCOMPARE(changed.count(), 0);
  QCOMPARE(m_pane->textCursor().selectedText(), QStringLiteral("selected"));
}

QTEST_MAIN(TerminalLogTest)
#include "tst_terminal_log.moc"
