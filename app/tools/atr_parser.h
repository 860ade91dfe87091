// "ATR Parser": the tool window that decodes an Answer To Reset typed or
// pasted into its field, or handed over by the PC/SC state window, into a
// coloured result view. The decoding itself is the core's ATR parser, so the
// window shows the same lines as `tagwright-cli atr`.
#pragma once

#include <QWidget>
#include <memory>

#include "core/tools/atr_parser.h"

namespace Ui {
class CATRParser;
}

class CATRParser : public QWidget {
  Q_OBJECT

 public:
  explicit CATRParser(QWidget* parent);
  ~CATRParser() override;

  // The entry point for other windows: puts `atr` into the field, parses it
  // and shows the window.
  void ParseAtr(const QString& atr);
  // Parse: decodes the field's text into the result view.
  void Parse();

 signals:
  void visibilityChanged(bool visible);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void ShowResult(const atr::Result& result);

  std::unique_ptr<Ui::CATRParser> m_ui;
};
