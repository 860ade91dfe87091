// "DES": the encryption tool's page. Key, IV and data boxes with their
// histories, the key strength of both key halves, CBC and DESFire options
// and the mode. The normalisation and the run are the core's encryption
// tool logic, shared with `tagwright-cli des`.
#pragma once

#include <QWidget>
#include <memory>

class QComboBox;

namespace Ui {
class CEncryptionDES;
}

class CEncryptionDES : public QWidget {
  Q_OBJECT

 public:
  explicit CEncryptionDES(QWidget* parent = nullptr);
  ~CEncryptionDES() override;

  // Runs the chosen algorithm over the data and returns the result as
  // upper-case hex text; the three values used go into their histories.
  QString Run();

 private:
  void Initialise();
  void NormaliseOnFocusLoss();
  void NormaliseInitVector();
  void NormaliseData();
  // Pads the key and shows the strength of its halves.
  void NormaliseKey();
  void EnableInitVector();

  std::unique_ptr<Ui::CEncryptionDES> m_ui;
};
