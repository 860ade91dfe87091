// "Encryption Tool": the tool window holding the encryption pages (one
// today, "DES") on a sheet, the Start button and the result field.
#pragma once

#include <QWidget>
#include <memory>

class CEncryptionDES;

namespace Ui {
class CDESTool;
}

class CDESTool : public QWidget {
  Q_OBJECT

 public:
  explicit CDESTool(QWidget* parent);
  ~CDESTool() override;

  CEncryptionDES& DesPage() const { return *m_desPage; }
  // Start: runs the active page's algorithm and shows its result.
  void Start();

 signals:
  void visibilityChanged(bool visible);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  std::unique_ptr<Ui::CDESTool> m_ui;
  CEncryptionDES* m_desPage = nullptr;
};
