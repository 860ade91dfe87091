/*
 * Shows a decoded ATR as coloured lines in a tool window. Text reaches the field by typing or
 * through ParseAtr, and either way Parse reads it back from there, hands it to the core parser
 * together with the system's known cards, and passes the resulting lines to ShowResult. The kind
 * of a line picks its colour and weight. Showing and hiding the window are announced through
 * visibilityChanged.
 */
#include "tools/atr_parser.h"

#include <QLayout>
#include <QTextCharFormat>
#include <QTextCursor>

#include "core/tools/known_cards.h"
#include "terminal/terminal_log.h"
#include "ui_atr_parser.h"

namespace {

uint8_t ColourOf(atr::LineKind kind) {
  switch (kind) {
    case atr::LineKind::kEcho:
      return kColourGrey;
    case atr::LineKind::kError:
      return kColourRed;
    case atr::LineKind::kHeading:
      return kColourGreen;
    // Decoded lines leave the switch for the black below, as would a value outside the enum.
    case atr::LineKind::kDecoded:
      break;
  }
  return kColourBlack;
}

QTextCharFormat FormatOf(atr::LineKind kind) {
  QTextCharFormat format;
  format.setForeground(LogColour(ColourOf(kind)));
  format.setFontWeight(kind == atr::LineKind::kHeading ? QFont::Bold : QFont::Normal);
  return format;
}

}  // namespace

CATRParser::CATRParser(QWidget* parent) : QWidget(parent, Qt::Tool), m_ui(std::make_unique<Ui::CATRParser>()) {
  m_ui->setupUi(this);
  // The window may be made as small as the user likes.
  layout()->setSizeConstraint(QLayout::SetNoConstraint);
  m_ui->atrField->SetBlanksAllowed(true);
  m_ui->resultView->setFont(LogFont());
  connect(m_ui->parseButton, &QPushButton::clicked, this, &CATRParser::Parse);
  // The window is no dialog: Enter in the field presses the default button here.
  connect(m_ui->atrField, &QLineEdit::returnPressed, this, &CATRParser::Parse);
}

CATRParser::~CATRParser() = default;

void CATRParser::ParseAtr(const QString& atr) {
  // This must come before Parse, which takes no argument and sees only the field.
  m_ui->atrField->setText(atr.toUpper());
  Parse();
  show();
  raise();
}

void CATRParser::Parse() {
  // The named array keeps the bytes alive while the string view points into them.
  const QByteArray field = m_ui->atrField->text().toLatin1();
  ShowResult(atr::ParseAtrWithKnownCards(std::string_view(field.constData(), field.size()), atr::SystemKnownCards()));
}

// The result is appended line by line to an emptied document, with drawing
// switched off until the last line is in.
void CATRParser::ShowResult(const atr::Result& result) {
  QPlainTextEdit& view = *m_ui->resultView;
  view.setUpdatesEnabled(false);
  view.clear();
  QTextCursor cursor(view.document());
  cursor.beginEditBlock();
  bool first = true;
  for (const atr::ResultLine& line : result) {
    // An emptied document already holds one block, so three lines need only two new ones and no
    // blank line is left at the end.
    if (!first) cursor.insertBlock();
    first = false;
    const QTextCharFormat format = FormatOf(line.kind);
    cursor.setBlockCharFormat(format);
    cursor.insertText(QString::fromUtf8(line.text.data(), static_cast<qsizetype>(line.text.size())), format);
  }
  cursor.endEditBlock();
  view.moveCursor(QTextCursor::Start);
  view.setUpdatesEnabled(true);
}

void CATRParser::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  emit visibilityChanged(true);
}

void CATRParser::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  emit visibilityChanged(false);
}
