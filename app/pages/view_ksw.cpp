#include "pages/view_ksw.h"

#include <QRegularExpressionValidator>
#include <array>

#include "connection/page_table.h"
#include "settings/page_section.h"
#include "ui_view_ksw.h"

namespace {

using settings::EntryKind;

constexpr std::string_view kSectionName = "KSW";

constexpr std::array<settings::SectionEntry, 5> kSection = {{
    {EntryKind::Text, "LowTemp", "lowTemp"},
    {EntryKind::Text, "HighTemp", "highTemp"},
    {EntryKind::Text, "Periode", "period"},
    {EntryKind::Choice, "LogMode", "logMode"},
    {EntryKind::Text, "Standby", "standby"},
}};

}  // namespace

CViewKSW::CViewKSW(QWidget* parent) : CViewBase(pages::kKsw, true, parent), m_ui(std::make_unique<Ui::CViewKSW>()) {
  m_ui->setupUi(this);
  // Period and standby are counts of ticks: digits only.
  const QRegularExpression digits(QStringLiteral("[0-9]*"));
  m_ui->period->setValidator(new QRegularExpressionValidator(digits, m_ui->period));
  m_ui->standby->setValidator(new QRegularExpressionValidator(digits, m_ui->standby));
  SetDefaults();
}

CViewKSW::~CViewKSW() = default;

void CViewKSW::SetDefaults() {
  m_ui->lowTemp->setText(QStringLiteral("20.0"));
  m_ui->highTemp->setText(QStringLiteral("30.0"));
  m_ui->period->setText(QStringLiteral("1"));
  m_ui->standby->setText(QStringLiteral("0"));
  m_ui->logModeAllValues->setChecked(true);
}

void CViewKSW::WriteSettings(settings::SettingsWriter& writer) const {
  settings::WritePageSection(writer, kSectionName, kSection, *this);
}

void CViewKSW::LoadSettings(const settings::SettingsSection& section) {
  settings::LoadPageSection(section, kSection, *this);
}
